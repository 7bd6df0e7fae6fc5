#pragma once

#include <cstdint>

#include "framework/app/entity_id.h"
#include "framework/elements/list/list_state.h"

namespace brix {

class ElementWindow;

// What a list's wheel listener captures at paint.
struct ListWheelTarget {
  uint64_t hitbox = 0;
  float viewport_height = 0;
  // The position the painted frame shows: the events before the next paint add up from it.
  ListPosition shown;
  ListState state;
  EntityId view;
};

// Registers the listener that scrolls the list by the wheel events over it, in the bubble
// phase; the deltas of one frame add up while they keep their direction.
void listen_for_list_wheel(ListWheelTarget target, ElementWindow& window);

}  // namespace brix
