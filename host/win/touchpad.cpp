/*
 * Gathers touchpad gesture steps per contact until a reader takes them. On the window's thread
 * each step is first added to the contact's totals and then announced by a message that carries
 * only the id. The reader collects movement and spread with a separate call, which resets them.
 * One mutex guards the contacts, and it is released before the window procedure runs.
 */
#include "host/win/touchpad.h"

#include <map>
#include <mutex>

#include "host/win/messages.h"
#include "host/win/touch_screen.h"
#include "host/win/window_registry.h"

namespace host::win {
namespace {

struct Contact {
  float dx = 0;
  float dy = 0;
  float scale = 1;        // relative to the gesture's start
  float taken_scale = 1;  // the spread when the motion was last taken
  bool lifted = false;
};

std::mutex contacts_mutex;
std::map<uint32_t, Contact> contacts;

}  // namespace

std::optional<PointerType> pointer_type(uint32_t pointer_id) {
  if (detail::is_touch_contact(pointer_id)) return PointerType::touch;
  std::lock_guard lock(contacts_mutex);
  if (!contacts.count(pointer_id)) return std::nullopt;
  return PointerType::touchpad;
}

TouchpadMotion take_touchpad_motion(uint32_t pointer_id) {
  std::lock_guard lock(contacts_mutex);
  auto found = contacts.find(pointer_id);
  if (found == contacts.end()) return {};
  Contact& c = found->second;
  // The spread is a ratio to the last take: with 3 at the last take and 6 now, the reader gets 2.
  TouchpadMotion motion{c.dx, c.dy, c.taken_scale == 0 ? 1 : c.scale / c.taken_scale, c.lifted};
  // A lifted contact stays known until this take, so its last movement can still be read after the
  // fingers left.
  if (c.lifted) {
    contacts.erase(found);
  } else {
    c.dx = c.dy = 0;
    c.taken_scale = c.scale;
  }
  return motion;
}

}  // namespace host::win

namespace host::win::detail {
namespace {

void note(const TouchpadGestureStep& step) {
  std::lock_guard lock(contacts_mutex);
  // A begin starts from zero, dropping whatever an earlier contact with the same id left untaken.
  if (step.phase == GesturePhase::begin) contacts[step.pointer_id] = Contact{};
  auto found = contacts.find(step.pointer_id);
  if (found == contacts.end()) return;
  Contact& c = found->second;
  c.dx += step.dx;
  c.dy += step.dy;
  // A scale of zero or less is ignored and the last spread stands.
  if (step.scale > 0) c.scale = step.scale;
  if (step.phase == GesturePhase::end) c.lifted = true;
}

}  // namespace

uint32_t pointer_message(GesturePhase phase, uint32_t on_begin) {
  switch (phase) {
    case GesturePhase::begin:
      return on_begin;
    case GesturePhase::update:
      return msg::pointer_update;
    case GesturePhase::end:
      return msg::pointer_up;
  }
  return msg::null;
}

void deliver_touchpad_gesture(const TouchpadGestureStep& step) {
  auto record = find_window(step.window);
  if (!record) return;
  run_on_window_thread(*record, [step] {
    note(step);
    if (auto own = find_own_window(step.window); own && !own->destroying)
      call_procedure(*own, pointer_message(step.phase, msg::pointer_hit_test), step.pointer_id & 0xFFFF, 0);
  });
}

}  // namespace host::win::detail
