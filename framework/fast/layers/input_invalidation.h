#pragma once

#include <cstdint>

#include "framework/app/entity_id_table.h"
#include "framework/platform/platform_input.h"

namespace brix {

class App;
class Window;

// Where the notifications stood when a scroll-wheel event came in: once the event is
// dispatched, they tell which of the notifications since were the scroll's own.
struct ScrollSnapshot {
  // How often each entity the layers watch had been notified.
  EntityIdMap<uint64_t> watched_notifications;
  // Per view, the notifications the framework had counted as caused by itself.
  EntityIdMap<uint64_t> self_notifies;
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

// After an input event was dispatched: takes the scroll snapshot. When nothing in the App
// changed during the scroll's dispatch but notifications, and the framework counted some of
// a watched view's notifications as its own but fewer than the view heard, the others were
// the scroll's too and count as its own, so that the layer over the scrolled element is not
// taken for one whose view changed.
void carry_over_scroll_notifications(Window& window, App& app);

}  // namespace window_layers
}  // namespace brix
