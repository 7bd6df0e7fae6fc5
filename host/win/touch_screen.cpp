/*
 * Keeps the set of fingers that are down, guarded by a mutex, and on the window's thread turns a
 * begin, or a later step whose id is in the set, into a pointer message.
 */
#include "host/win/touch_screen.h"

#include <mutex>
#include <set>

#include "host/win/messages.h"
#include "host/win/window_registry.h"

namespace host::win::detail {
namespace {

std::mutex touches_mutex;
std::set<uint32_t> touches_down;

}  // namespace

bool is_touch_contact(uint32_t pointer_id) {
  std::lock_guard lock(touches_mutex);
  return touches_down.count(pointer_id & 0xFFFF) != 0;
}

void deliver_touch(const TouchStep& step) {
  auto record = find_window(step.window);
  if (!record) return;
  run_on_window_thread(*record, [step] {
    uint32_t id = touch_pointer_id(step.touch_id);
    {
      std::lock_guard lock(touches_mutex);
      if (step.phase == GesturePhase::begin) touches_down.insert(id);
      // A finger the window never saw land (it landed elsewhere) is not followed here.
      else if (!touches_down.count(id))
        return;
    }
    if (auto own = find_own_window(step.window); own && !own->destroying)
      call_procedure(*own, pointer_message(step.phase, msg::pointer_down), id,
                     msg::pack_point(step.client.x, step.client.y));
    // The id leaves the set only after the handler returned, so during pointer_up it still counts
    // as a touch contact; it leaves even when the window is gone.
    if (step.phase == GesturePhase::end) {
      std::lock_guard lock(touches_mutex);
      touches_down.erase(id);
    }
  });
}

}  // namespace host::win::detail
