#pragma once

#include <cstdint>
#include <span>

#include "framework/fast/retained_tree.h"
#include "framework/geometry/geometry.h"
#include "framework/keymap/keystroke.h"

namespace brix {

class App;
class Window;

// Keys that stand for the pointer's state among the global keys: views that read the pointer
// position, or the modifiers, through the window depend on them as on a global.
TypeId pointer_position_key();
TypeId pointer_buttons_key();

// The window's hover answer for the hitbox, by the rules every hover test follows, without
// recording it.
bool hover_answer(const Window& window, uint64_t hitbox);
// Whether every recorded answer is still the one the window gives now.
bool hover_reads_unchanged(const Window& window, std::span<const HoverRead> reads);

// After input stored a new pointer state: stamps the pointer's keys whose part changed, so
// that what read them is stale.
void note_input_state(Point<Pixels> previous_position, const Modifiers& previous_modifiers, const Window& window,
                      App& app);

}  // namespace brix
