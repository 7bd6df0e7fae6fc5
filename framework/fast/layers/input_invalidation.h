#pragma once

#include <cstdint>

#include "framework/app/entity_id_table.h"
#include "framework/platform/platform_input.h"

namespace brix {

class App;
class Window;

// Where the App's change tracking stood when a scroll-wheel event came in: the next frame
// tells from it whether anything but the scroll changed since.
struct ScrollSnapshot {
  EntityIdMap<uint64_t> entity_generations;
  // The sum of the App's change counters.
  uint64_t change_position = 0;
};

namespace window_layers {

// Before an input event is dispatched. A layer replayed away from where it was recorded shows
// hitboxes and listeners recorded elsewhere: the translated layers the event concerns (the
// one under a moving pointer, the one holding the focused element for keys, every one for
// other events, none for a scroll) are marked for a repaint with the views behind them, and
// the window is drawn again at once, so that the event meets what is on screen. A
// scroll-wheel event starts the hover freeze and keeps a scroll snapshot; any other event
// drops it.
void invalidate_layers_for_input(Window& window, const PlatformInputEvent& event, App& app);

}  // namespace window_layers
}  // namespace brix
