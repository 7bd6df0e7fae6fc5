/*
 * Checks the touchpad gesture code at three levels, comparing queued events as short text lines.
 * Most tests move the viewport directly and pump once per frame at scale factor 2, so device
 * pixels are halved in the expected lines. One drives the event handler alone through statuses the
 * viewport does not produce. The last group sends gestures through the window system to a real
 * framework window and reads what its input callback receives when it paints.
 */
#include "framework_windows/direct_manipulation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "framework_windows/testing/window_fixture.h"
#include "host/win/touchpad.h"

namespace brix_windows {
namespace {

// One line per event: "scroll started 5,0", "pinch moved 1".
std::string describe(const brix::PlatformInputEvent& e) {
  // Indexed by the phase's numeric value, so the order must match the enum's: started, moved,
  // ended.
  static const char* kPhases[] = {"started", "moved", "ended"};
  if (const auto* scroll = std::get_if<brix::ScrollWheelEvent>(&e)) {
    const auto& d = std::get<brix::ScrollPixels>(scroll->delta);
    return fmt::format("scroll {} {},{}", kPhases[static_cast<int>(scroll->touch_phase)], d.x, d.y);
  }
  // Anything that is not a scroll must be a pinch; std::get throws for another event.
  const auto& pinch = std::get<brix::PinchEvent>(e);
  return fmt::format("pinch {} {}", kPhases[static_cast<int>(pinch.phase)], pinch.delta);
}

class DirectManipulationTest : public ::testing::Test {
 protected:
  std::vector<std::string> take() {
    std::vector<std::string> out;
    for (const auto& e : handler.take_pending_events()) out.push_back(describe(e));
    return out;
  }
  // Draws as the window does: one pump per frame.
  std::vector<std::string> frame() {
    handler.pump();
    return take();
  }

  // Declared before the handler, whose initializer takes it.
  std::shared_ptr<WindowFrameRequest> frames =
      std::make_shared<WindowFrameRequest>(std::make_shared<FrameRequestSignal>());
  DirectManipulationHandler handler{host::win::WindowHandle{}, 2.0f, frames};
  TouchpadViewport& viewport = handler.viewport();
};

using Lines = std::vector<std::string>;

TEST_F(DirectManipulationTest, APanStartsMovesAndEndsInLogicalPixels) {
  handler.on_contact();
  // The contact alone asks for a frame, before anything moves. exchange also clears the flag for
  // the later check.
  EXPECT_TRUE(frames->redraw_requested.exchange(false));
  viewport.pan_by(10, 0);
  // 10 device pixels at scale factor 2 are 5 logical ones.
  EXPECT_EQ(frame(), (Lines{"scroll started 5,0"}));
  viewport.pan_by(4, -6);
  EXPECT_EQ(frame(), (Lines{"scroll moved 2,-3"}));
  EXPECT_TRUE(frames->redraw_requested.exchange(false));  // frames keep coming while it runs
  EXPECT_EQ(frame(), Lines{});                            // nothing moved
  viewport.release_contact();
  EXPECT_EQ(frame(), (Lines{"scroll ended 0,0"}));
}

TEST_F(DirectManipulationTest, APinchEndsARunningPanAndReportsRatiosToTheLastScale) {
  handler.on_contact();
  viewport.pan_by(2, 2);
  frame();
  viewport.scale_by(2);
  // One update closes the pan before the pinch opens. The growth from 1 to 2 is reported as 2 / 1
  // - 1 = 1.
  EXPECT_EQ(frame(), (Lines{"scroll ended 0,0", "pinch started 0", "pinch moved 1"}));
  // The viewport multiplies: 2 * 0.75 = 1.5, and 1.5 / 2 - 1 = -0.25.
  viewport.scale_by(0.75f);
  EXPECT_EQ(frame(), (Lines{"pinch moved -0.25"}));
  viewport.release_contact();
  EXPECT_EQ(frame(), (Lines{"pinch ended 0"}));
  // The content went back to identity: the next gesture starts from scale 1 and offset 0.
  handler.on_contact();
  viewport.pan_by(6, 0);
  EXPECT_EQ(frame(), (Lines{"scroll started 3,0"}));
}

TEST_F(DirectManipulationTest, ChangesWithinTheToleranceAndZeroScalesMakeNoEvent) {
  handler.on_contact();
  // The interaction does start, but the change of about 1e-6 is below the relative tolerance of
  // 1e-5, so no gesture begins.
  viewport.scale_by(1.000001f);
  EXPECT_EQ(frame(), Lines{});
  viewport.scale_by(0);
  EXPECT_EQ(frame(), Lines{});
}

TEST_F(DirectManipulationTest, AScaleFactorChangeBetweenUpdatesChangesTheConversion) {
  handler.on_contact();
  viewport.pan_by(8, 0);
  EXPECT_EQ(frame(), (Lines{"scroll started 4,0"}));
  // Offsets are kept in device pixels and converted at each update, so the new factor applies to
  // the whole offset and not just to the 2 pixels added next.
  handler.set_scale_factor(1);
  viewport.pan_by(2, 0);
  // The offset is now 10 logical pixels against the 4 reported.
  EXPECT_EQ(frame(), (Lines{"scroll moved 6,0"}));
}

TEST_F(DirectManipulationTest, AContactThatStartsNothingStillAsksForFramesAtFirst) {
  handler.on_contact();
  // Clears the request made by on_contact, so the one seen below comes from pump.
  frames->redraw_requested = false;
  handler.pump();
  EXPECT_TRUE(frames->redraw_requested.exchange(false));
  EXPECT_EQ(viewport.status().value(), ManipulationStatus::ready);
}

TEST_F(DirectManipulationTest, ANewContactDuringInertiaEndsTheGesture) {
  auto queue = std::make_shared<std::vector<brix::PlatformInputEvent>>();
  int resets = 0;
  // Built without a viewport because TouchpadViewport reports running and ready but never inertia.
  ManipulationEventHandler events({.scale_cell = std::make_shared<float>(1.0f),
                                   .pending = queue,
                                   .frame_request = frames,
                                   .pointer = [] { return brix::Point<brix::Pixels>{}; },
                                   .modifiers = [] { return brix::Modifiers{}; },
                                   .reset_content = [&] { ++resets; }});
  events.on_viewport_status_changed(ManipulationStatus::running, ManipulationStatus::ready);
  events.on_content_updated({1, 30, 0});
  events.on_viewport_status_changed(ManipulationStatus::inertia, ManipulationStatus::running);
  events.on_content_updated({1, 40, 0});
  // The scroll ends here, on the change from inertia back to running. The ready that follows finds
  // no gesture to end, but the last offset is still 40, so it resets the content once.
  events.on_viewport_status_changed(ManipulationStatus::running, ManipulationStatus::inertia);
  events.on_viewport_status_changed(ManipulationStatus::ready, ManipulationStatus::running);
  Lines seen;
  for (const auto& e : *queue) seen.push_back(describe(e));
  EXPECT_EQ(seen, (Lines{"scroll started 30,0", "scroll moved 10,0", "scroll ended 0,0"}));
  EXPECT_EQ(resets, 1);
}

// Touchpad gestures reach a framework window as the layer reports them: contacts, finger
// movements and lifts, turned into events when the window draws.
class TouchpadGestureWindowTest : public BrixWindowsWindowTest {
 protected:
  void SetUp() override {
    BrixWindowsWindowTest::SetUp();
    w = &open(request());
    w->on_request_frame([](const brix::FrameRequest&) {});
    // Events are recorded as the window delivers them, which happens at a paint and not when the
    // gesture step arrives.
    w->on_input([this](brix::PlatformInputEvent e) -> std::optional<brix::DispatchEventResult> {
      seen.push_back(describe(e));
      return brix::DispatchEventResult{false, true};
    });
  }
  // Delivers one step and pumps before returning, so the window has handled it before the next.
  // The scale counts from the gesture's start and is not a factor on the previous step.
  void step(uint32_t id, win::detail::GesturePhase phase, float dx, float dy, float scale = 1) {
    win::detail::deliver_touchpad_gesture(
        {.window = w->state()->hwnd, .pointer_id = id, .phase = phase, .dx = dx, .dy = dy, .scale = scale});
    pump();
  }
  Lines frame() {
    handle_paint(w->state(), false);
    // Hands over what this paint delivered and leaves seen empty for the next.
    return std::exchange(seen, {});
  }

  WindowsWindow* w = nullptr;
  Lines seen;
};

TEST_F(TouchpadGestureWindowTest, ASwipeScrollsByTheFingersMovementWithItsPhases) {
  using P = win::detail::GesturePhase;
  w->state()->direct_manipulation->set_scale_factor(2);
  step(31, P::begin, 0, 0);
  step(31, P::update, 10, 0);
  step(31, P::update, 4, -2);
  // Two updates before one paint become a single event: (10 + 4) / 2 = 7 and (0 - 2) / 2 = -1.
  EXPECT_EQ(frame(), (Lines{"scroll started 7,-1"}));
  step(31, P::update, 2, 2);
  EXPECT_EQ(frame(), (Lines{"scroll moved 1,1"}));
  step(31, P::end, 0, 0);
  EXPECT_EQ(frame(), (Lines{"scroll ended 0,0"}));
  EXPECT_EQ(frame(), Lines{});
}

TEST_F(TouchpadGestureWindowTest, APinchReportsItsGrowthAsRatiosToTheLastFrame) {
  using P = win::detail::GesturePhase;
  step(32, P::begin, 0, 0, 1);
  step(32, P::update, 0, 0, 2);
  EXPECT_EQ(frame(), (Lines{"pinch started 0", "pinch moved 1"}));
  step(32, P::update, 0, 0, 3);
  // From 2 to 3 the growth is 3 / 2 - 1 = 0.5, measured against the last frame and not against the
  // start.
  EXPECT_EQ(frame(), (Lines{"pinch moved 0.5"}));
  // The lift repeats the scale of 3, so nothing has changed and just the end is reported.
  step(32, P::end, 0, 0, 3);
  EXPECT_EQ(frame(), (Lines{"pinch ended 0"}));
}

TEST_F(TouchpadGestureWindowTest, PointersThatAreNoTouchpadContactMoveNothing) {
  // A pointer the layer knows no touchpad contact for, as a touch screen or a pen would be.
  send(*w, msg::pointer_hit_test, 40);
  send(*w, msg::pointer_update, 40);
  EXPECT_EQ(frame(), Lines{});
  // The viewport is still ready, so the foreign pointer did not even start an interaction that
  // made no event.
  EXPECT_EQ(w->state()->direct_manipulation->viewport().status().value(), ManipulationStatus::ready);
  // Movement of a contact the window does not follow is left alone too.
  step(41, win::detail::GesturePhase::begin, 0, 0);
  // The window follows contact 41, so an update for 42 is dropped. The 6 pixels below come from 41
  // alone, and as the first movement they carry the started phase.
  send(*w, msg::pointer_update, 42);
  step(41, win::detail::GesturePhase::update, 6, 0);
  EXPECT_EQ(frame(), (Lines{"scroll started 6,0"}));
}

}  // namespace
}  // namespace brix_windows
