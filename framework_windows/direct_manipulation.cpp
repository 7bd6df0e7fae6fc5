/*
 * Turns touchpad movement into scroll and pinch events that wait in a queue for the window's next
 * draw. Pointer messages change the viewport's target transform and set pending flags; nothing is
 * reported until an update, which passes status and content changes to the event handler. The
 * handler compares each transform with the last one it accepted, in logical pixels, and queues the
 * difference as a started, moved or ended event. Once the viewport is ready again, both sides
 * return to identity, so the next gesture is measured from scale 1 and offset 0.
 */
#include "framework_windows/direct_manipulation.h"

#include <algorithm>
#include <cmath>

#include "framework_windows/events.h"
#include "host/win/touchpad.h"
#include "host/win/window.h"

namespace brix_windows {

namespace {

namespace win = host::win;

// The tolerance is relative to the larger value, with a floor of 1e-5. Without the floor, two
// zeros would compare 0 < 0 and count as different.
bool nearly_equal(float a, float b) {
  return std::fabs(a - b) < std::max({std::fabs(a), std::fabs(b), 1e-5f}) * 1e-5f;
}

// A scale of 1.000001 still counts as 1, so rounding in a pan does not turn it into a pinch.
bool is_unit_scale(float scale) { return std::fabs(scale - 1) < std::max(std::fabs(scale), 1.0f) * 1e-5f; }

}  // namespace

ManipulationEventHandler::ManipulationEventHandler(Environment environment) : env_(std::move(environment)) {}

void ManipulationEventHandler::queue(brix::PlatformInputEvent event) { env_.pending->push_back(std::move(event)); }

// The closing event has a zero delta, since the movement was already reported. With no gesture
// running this does nothing, so callers need not check first.
void ManipulationEventHandler::end_gesture() {
  if (gesture_ == Gesture::Pan) {
    queue(brix::ScrollWheelEvent{env_.pointer(), brix::ScrollPixels{0, 0}, env_.modifiers(), brix::TouchPhase::Ended});
  } else if (gesture_ == Gesture::Pinch) {
    queue(brix::PinchEvent{env_.pointer(), 0, brix::TouchPhase::Ended, env_.modifiers()});
  }
  gesture_ = Gesture::None;
}

void ManipulationEventHandler::on_content_updated(ContentTransform transform) {
  float scale = transform.scale;
  // A zero scale is dropped before it can be stored, because the pinch ratio below divides by
  // last_scale_.
  if (scale == 0) return;
  float scale_factor = *env_.scale_cell;
  float offset_x = transform.offset_x / scale_factor;
  float offset_y = transform.offset_y / scale_factor;
  // The last values stay as they were here, so tiny changes add up across updates until they
  // exceed the tolerance.
  if (nearly_equal(scale, last_scale_) && nearly_equal(offset_x, last_offset_x_) &&
      nearly_equal(offset_y, last_offset_y_)) {
    return;
  }
  brix::Point<brix::Pixels> position = env_.pointer();
  brix::Modifiers modifiers = env_.modifiers();
  bool unit = is_unit_scale(scale);
  if (unit && gesture_ == Gesture::None) {
    gesture_ = Gesture::Pan;
    // A pinch that comes back to scale 1 stays a pinch: a pan begins only when no gesture runs,
    // while any other scale ends a running pan first.
    pan_started_ = false;
  } else if (!unit && gesture_ != Gesture::Pinch) {
    end_gesture();
    gesture_ = Gesture::Pinch;
    queue(brix::PinchEvent{position, 0, brix::TouchPhase::Started, modifiers});
  }
  if (gesture_ == Gesture::Pinch) {
    // The delta is the growth since the last report: from scale 2 to 1.5 it is 1.5 / 2 - 1 =
    // -0.25. Offset changes during a pinch make no event but are still recorded below.
    queue(brix::PinchEvent{position, scale / last_scale_ - 1, brix::TouchPhase::Moved, modifiers});
  } else {
    brix::TouchPhase phase = pan_started_ ? brix::TouchPhase::Moved : brix::TouchPhase::Started;
    queue(brix::ScrollWheelEvent{
        position, brix::ScrollPixels{offset_x - last_offset_x_, offset_y - last_offset_y_}, modifiers, phase});
    pan_started_ = true;
  }
  last_scale_ = scale;
  last_offset_x_ = offset_x;
  last_offset_y_ = offset_y;
}

void ManipulationEventHandler::on_viewport_status_changed(ManipulationStatus current, ManipulationStatus previous) {
  if (current == previous) return;
  env_.frame_request->request();
  // A new contact has caught content that was still gliding; its movement must begin a gesture of
  // its own.
  if (current == ManipulationStatus::running && previous == ManipulationStatus::inertia) end_gesture();
  if (current != ManipulationStatus::ready) return;
  end_gesture();
  // Content that never moved needs no reset. Otherwise the viewport and the last values must go
  // back together, or the next gesture would begin with a jump.
  if (last_scale_ != 1 || last_offset_x_ != 0 || last_offset_y_ != 0) {
    env_.reset_content();
    last_scale_ = 1;
    last_offset_x_ = 0;
    last_offset_y_ = 0;
  }
}

void TouchpadViewport::moved() {
  if (contact_ && status_ != ManipulationStatus::running) start_pending_ = true;
}

void TouchpadViewport::pan_by(float dx, float dy) {
  target_.offset_x += dx;
  target_.offset_y += dy;
  moved();
}

void TouchpadViewport::scale_by(float factor) {
  target_.scale *= factor;
  moved();
}

void TouchpadViewport::release_contact() {
  contact_ = false;
  // A touch that lifts without moving never ran, so it leaves no end to report.
  if (status_ == ManipulationStatus::running || start_pending_) end_pending_ = true;
}

void TouchpadViewport::report_status(ManipulationStatus next) {
  ManipulationStatus previous = std::exchange(status_, next);
  if (handler_) handler_->on_viewport_status_changed(next, previous);
}

// The order lets a whole gesture fit between two draws: contact, movement and lift in one update
// give running, then the content, then ready, and so a started and an ended event.
base::Result<void> TouchpadViewport::update() {
  if (std::exchange(start_pending_, false)) report_status(ManipulationStatus::running);
  if (!(target_ == reported_)) {
    reported_ = target_;
    if (handler_) handler_->on_content_updated(reported_);
  }
  // Movement made before the contacts lifted belongs to the gesture they end.
  if (std::exchange(end_pending_, false)) report_status(ManipulationStatus::ready);
  return {};
}

DirectManipulationHandler::DirectManipulationHandler(win::WindowHandle window, float scale_factor,
                                                     std::shared_ptr<WindowFrameRequest> frame_request)
    : scale_cell_(std::make_shared<float>(scale_factor)),
      pending_(std::make_shared<std::vector<brix::PlatformInputEvent>>()),
      viewport_(std::make_shared<TouchpadViewport>()) {
  ManipulationEventHandler::Environment env{
      .scale_cell = scale_cell_,
      .pending = pending_,
      .frame_request = frame_request,
      .pointer =
          [window, scale = scale_cell_] {
            // Reads the scale when an event is made, so a later set_scale_factor applies. If the
            // conversion to client coordinates fails, the screen position is used.
            win::Point p = win::cursor_position();
            win::Point client = win::screen_to_client(window, p).value_or(p);
            return brix::Point<brix::Pixels>{brix::Pixels(client.x / *scale), brix::Pixels(client.y / *scale)};
          },
      .modifiers = [] { return current_modifiers(); },
      .reset_content = [viewport = viewport_.get()] { viewport->zoom_to_identity(); },
  };
  handler_ = std::make_unique<ManipulationEventHandler>(std::move(env));
  viewport_->set_handler(handler_.get());
  // The viewport fills two roles here, as the thing watched and the thing updated. frame_request
  // is moved last because the handler's environment copied it above.
  schedule_ = DirectManipulationState{viewport_, viewport_, std::move(frame_request), std::nullopt};
}

void DirectManipulationHandler::on_pointer_hit_test(uint64_t wparam) {
  auto id = static_cast<uint32_t>(wparam & 0xFFFF);
  if (win::pointer_type(id) != win::PointerType::touchpad) return;
  contact_ = id;
  on_contact();
}

void DirectManipulationHandler::on_pointer_input(uint64_t wparam) {
  auto id = static_cast<uint32_t>(wparam & 0xFFFF);
  if (contact_ != id) return;
  win::TouchpadMotion motion = win::take_touchpad_motion(id);
  // Zero movement is filtered out because even pan_by(0, 0) would mark the interaction as started.
  if (motion.dx != 0 || motion.dy != 0) viewport_->pan_by(motion.dx, motion.dy);
  if (motion.scale != 1) viewport_->scale_by(motion.scale);
  // Handled after the movement, which needs the contact still set to start the interaction.
  if (motion.lifted) {
    viewport_->release_contact();
    contact_.reset();
  }
  schedule_.frame_signal->request();
}

void DirectManipulationHandler::on_contact() {
  viewport_->set_contact();
  schedule_.last_contact = std::chrono::steady_clock::now();
  schedule_.frame_signal->request();
}

void DirectManipulationHandler::pump() { direct_manipulation_tick(schedule_); }

std::vector<brix::PlatformInputEvent> DirectManipulationHandler::take_pending_events() {
  // Empties the shared vector in place, so the event handler keeps writing to the same one.
  return std::exchange(*pending_, {});
}

}  // namespace brix_windows
