/*
 * Tests the two ends of touchpad gestures: decoding X input events into gestures, and delivering
 * steps to a window that then reads the motion. The decoding test builds events by hand and
 * compares whole results. The delivery tests share a fixture with one headless window whose
 * recorder counts messages. They send steps, pump until enough messages have arrived, and only
 * then check ids and motion.
 */
#include "host/win/touchpad.h"

#include <gtest/gtest.h>
#include <xcb/xinput.h>

#include "host/win/message_loop.h"
#include "host/win/messages.h"
#include "host/win/styles.h"
#include "host/win/test_support.h"
#include "host/win/window.h"
#include "host/win/window_system.h"
#include "host/win/x11_gestures.h"

namespace host::win::detail {
namespace {

using testing::recording_class;
using testing::Recorder;

// The 16.16 fixed-point form of the protocol: 1.5 becomes 98304. The fractions used in the cases
// are exact in binary, so decoded values can be compared for equality.
xcb_input_fp1616_t fixed(float v) { return static_cast<xcb_input_fp1616_t>(v * 65536); }

// A pinch event as the server sends it.
xcb_input_gesture_pinch_begin_event_t pinch(uint16_t type, float dx, float dy, float scale, uint32_t flags = 0) {
  // XCB gives pinch begin, update and end the same layout, so this struct serves all three and
  // event_type tells them apart.
  xcb_input_gesture_pinch_begin_event_t e{};
  e.response_type = XCB_GE_GENERIC;
  e.event_type = type;
  e.event = 0x600001;
  // Differs from deviceid so that the expected 12 proves which of the two the decoder reports.
  e.sourceid = 12;
  e.deviceid = 2;
  e.delta_x = fixed(dx);
  e.delta_y = fixed(dy);
  e.scale = fixed(scale);
  e.flags = flags;
  return e;
}

xcb_input_gesture_swipe_begin_event_t swipe(uint16_t type, float dx, float dy, uint32_t flags = 0) {
  // A swipe event has no scale field, which is why the swipe cases expect a scale of 1.
  xcb_input_gesture_swipe_begin_event_t e{};
  e.response_type = XCB_GE_GENERIC;
  e.event_type = type;
  e.event = 0x600002;
  e.sourceid = 13;
  e.delta_x = fixed(dx);
  e.delta_y = fixed(dy);
  e.flags = flags;
  return e;
}

template <class Event>
std::optional<XGesture> decode(const Event& e) {
  return decode_gesture(reinterpret_cast<const xcb_ge_generic_event_t*>(&e));
}

TEST(XGestureTest, PinchesAndSwipesAreDecodedAndOtherEventsAreNot) {
  using P = GesturePhase;
  struct Case {
    const char* what;
    std::optional<XGesture> got;
    std::optional<XGesture> expected;
  };
  const Case cases[] = {
      {"pinch begins", decode(pinch(XCB_INPUT_GESTURE_PINCH_BEGIN, 0, 0, 1)),
       XGesture{0x600001, 12, P::begin, 0, 0, 1}},
      {"pinch spreads and moves", decode(pinch(XCB_INPUT_GESTURE_PINCH_UPDATE, 1.5f, -2.25f, 1.75f)),
       XGesture{0x600001, 12, P::update, 1.5f, -2.25f, 1.75f}},
      {"pinch ends", decode(pinch(XCB_INPUT_GESTURE_PINCH_END, 0, 0, 2)), XGesture{0x600001, 12, P::end, 0, 0, 2}},
      {"a cancelled pinch ends too",
       decode(pinch(XCB_INPUT_GESTURE_PINCH_END, 0, 0, 1.5f, XCB_INPUT_GESTURE_PINCH_EVENT_FLAGS_GESTURE_PINCH_CANCELLED)),
       XGesture{0x600001, 12, P::end, 0, 0, 1.5f}},
      {"swipe begins", decode(swipe(XCB_INPUT_GESTURE_SWIPE_BEGIN, 0, 0)), XGesture{0x600002, 13, P::begin, 0, 0, 1}},
      {"swipe moves", decode(swipe(XCB_INPUT_GESTURE_SWIPE_UPDATE, -4, 8.5f)),
       XGesture{0x600002, 13, P::update, -4, 8.5f, 1}},
      {"swipe ends", decode(swipe(XCB_INPUT_GESTURE_SWIPE_END, 0, 0)), XGesture{0x600002, 13, P::end, 0, 0, 1}},
      {"motion is no gesture", decode(swipe(XCB_INPUT_MOTION, 3, 3)), std::nullopt},
      {"touch is no gesture", decode(swipe(XCB_INPUT_TOUCH_BEGIN, 3, 3)), std::nullopt},
  };
  for (const Case& c : cases) {
    // Names the failing row in the output, since all rows share one check.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.got, c.expected);
  }
}

class TouchpadContactTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Chosen before the window is created, so the tests need no X server.
    ASSERT_TRUE(use_window_system(WindowSystem::headless).ok());
    auto made = create_window({.class_name = recording_class(r), .style = style::visible, .bounds = {0, 0, 320, 240}});
    ASSERT_TRUE(made.ok());
    w = *made;
  }
  void TearDown() override {
    (void)destroy_window(w);
    // Empties the thread's queue so that no message is left for the next test.
    while (peek_message()) {
    }
  }
  void step(GesturePhase phase, float dx = 0, float dy = 0, float scale = 1, uint32_t id = 21) {
    deliver_touchpad_gesture({.window = w, .pointer_id = id, .phase = phase, .dx = dx, .dy = dy, .scale = scale});
  }
  // Counts the three pointer messages together since the recorder was last cleared, so the
  // argument is a running total and not the number of new ones.
  bool pumped(size_t messages) {
    return testing::pump_until([&] {
      return r->count(msg::pointer_hit_test) + r->count(msg::pointer_update) + r->count(msg::pointer_up) >= messages;
    });
  }

  std::shared_ptr<Recorder> r = std::make_shared<Recorder>();
  WindowHandle w;
};

TEST_F(TouchpadContactTest, TheWindowHearsTheContactAndReadsWhatTheFingersDidSinceItLastAsked) {
  EXPECT_EQ(pointer_type(21), std::nullopt);
  step(GesturePhase::begin);
  ASSERT_TRUE(pumped(1));
  EXPECT_EQ(r->only(msg::pointer_hit_test).at(0).wparam, 21u);
  EXPECT_EQ(pointer_type(21), PointerType::touchpad);

  step(GesturePhase::update, 3, -1, 1.5f);
  step(GesturePhase::update, 2, 4, 3);
  // One hit test and two updates make three.
  ASSERT_TRUE(pumped(3));
  // Both movements at once, and the spread grown threefold since the start.
  EXPECT_EQ(take_touchpad_motion(21), (TouchpadMotion{5, 3, 3, false}));
  // Nothing happened since the last take: the movement is back at zero and the spread is 3 / 3 =
  // 1.
  EXPECT_EQ(take_touchpad_motion(21), (TouchpadMotion{0, 0, 1, false}));

  // The scale is still relative to the gesture's start, so 6 after the 3 already taken must read
  // as 2.
  step(GesturePhase::update, 1, 1, 6);
  step(GesturePhase::end, 0, 0, 6);
  ASSERT_TRUE(pumped(5));
  EXPECT_EQ(r->only(msg::pointer_up).at(0).wparam, 21u);
  // Twice as far apart as when last asked, and lifted: the contact is forgotten.
  EXPECT_EQ(take_touchpad_motion(21), (TouchpadMotion{1, 1, 2, true}));
  // The take above removed the contact, not the pointer_up message before it.
  EXPECT_EQ(pointer_type(21), std::nullopt);
  EXPECT_EQ(take_touchpad_motion(21), TouchpadMotion{});
}

TEST_F(TouchpadContactTest, StepsWithoutABeginningOrForAGoneWindowAreDropped) {
  // Without a begin no contact is made, yet the window still gets its pointer_update, which is the
  // one message awaited here.
  step(GesturePhase::update, 5, 5, 1, 22);
  ASSERT_TRUE(pumped(1));
  EXPECT_EQ(pointer_type(22), std::nullopt);
  EXPECT_EQ(take_touchpad_motion(22), TouchpadMotion{});

  ASSERT_TRUE(destroy_window(w).ok());
  // Forgets the first half's messages so that the count below covers only the step sent after the
  // window was destroyed.
  r->seen.clear();
  step(GesturePhase::begin, 0, 0, 1, 23);
  // No message is expected, so there is no count to wait for; the queue is pumped until it is
  // empty instead.
  while (peek_message()) {
  }
  EXPECT_EQ(r->count(msg::pointer_hit_test), 0u);
  EXPECT_EQ(pointer_type(23), std::nullopt);
}

}  // namespace
}  // namespace host::win::detail
