#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "framework/elements/hover_freeze_record.h"
#include "framework/geometry/geometry.h"
#include "framework/platform/platform_input.h"
#include "framework/scheduler/task.h"
#include "framework/scheduler/time.h"

namespace brix {

class App;
class Window;

// How a hover freeze ends.
enum class HoverFreezeMode : uint8_t {
  // 100 ms after the scroll, or when the pointer moves.
  Timed = 0,
  // Timed as well: a touchpad gesture began without movement, and its first moving event
  // makes the freeze wait for the pointer.
  GestureStarted = 1,
  // Only when the pointer moves.
  UntilPointerMoves = 2,
};

// A window's hover freeze: while content scrolls under a resting pointer, the paint path sees
// nothing hovered, so the elements sliding under the pointer are not restyled frame after
// frame and the retained layers they lie in stay reusable.
struct HoverFreezeState {
  // The window's clock, given when the window opens; without one no scroll freezes hover.
  std::function<Instant()> clock;
  // The last scroll-wheel event, and where the pointer rested then.
  std::optional<Instant> started;
  Point<Pixels> pointer;
  HoverFreezeMode mode = HoverFreezeMode::Timed;
  // The end timer while one waits, and it goes with the window. Scrolls that come meanwhile
  // leave it be: it looks again once the last of them is old enough.
  std::optional<Task<void>> end_timer;
  // The hovered elements with hover listeners, told once the freeze ends if their hover went.
  std::vector<HoverFreezeRecord> records;
};

namespace hover_freeze {

// How long a timed freeze holds, and when the window looks again after a scroll: a little
// later, so that the freeze has surely ended by then.
inline constexpr Duration kHoldTime{0, 100'000'000};
inline constexpr Duration kEndTimerDelay{0, 110'000'000};

void enable(HoverFreezeState& state, std::function<Instant()> clock);

// The freeze holds: a scroll came less than the hold time ago (or the mode waits for the
// pointer), and the pointer is exactly where it rested then.
bool is_active(const HoverFreezeState& state, Point<Pixels> pointer);
bool is_active(const Window& window);

// The mode a scroll-wheel event leaves the freeze in.
HoverFreezeMode mode_after(const ScrollWheelEvent& event, HoverFreezeMode previous);

// A scroll-wheel event reached the window: the freeze starts again from it, and a timer
// redraws the window afresh once it has ended. However fast the wheel turns, one timer at a
// time waits: a task per event would keep the message loop busy enough to starve the frames.
void note_scroll_event(Window& window, const ScrollWheelEvent& event, App& app);

// Keeps the element while its hover state says hovered; answers the listener the element
// installs in place of its own, which keeps the record current as its hover changes.
std::shared_ptr<HoverListener> register_element(const std::shared_ptr<HoverFreezeState>& state,
                                                HoverFreezeRecord record);
// Replaces the record with the same hover state, or adds it.
void upsert(HoverFreezeState& state, const HoverFreezeRecord& record);

// At the end of a draw, once the freeze has ended: every kept element whose hover went while
// the pointer rested hears so, once, when the App next flushes its effects.
void recheck_hover(Window& window, App& app);

}  // namespace hover_freeze
}  // namespace brix
