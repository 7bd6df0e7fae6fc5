/*
 * Tests the recovery steps against a renderer that can be told to fail and that counts its calls,
 * and against waits that are recorded instead of slept. Some tests call the functions directly on
 * a window's state; others send the window messages or run the whole recovery, so that the
 * handoff, the window list and the paint take part. Recovery flags and frame requests are read
 * from the state that the window itself uses.
 */
#include "framework_windows/fast/device_recovery.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "framework_windows/directx_devices.h"
#include "framework_windows/testing/window_fixture.h"

namespace brix_windows {
namespace {

using std::chrono::milliseconds;

// Records the waits instead of waiting.
struct Waits {
  std::vector<milliseconds> seen;
  RecoverySleep sleep() {
    // The returned function points back to this object, which must therefore outlive it.
    return [this](milliseconds d) { seen.push_back(d); };
  }
};

class DeviceRecoveryTest : public BrixWindowsWindowTest {
 protected:
  void SetUp() override {
    BrixWindowsWindowTest::SetUp();
    // A fatal failure in the base SetUp ends only that function, so without this check the code
    // below would open a window on a fixture that is not ready.
    if (HasFatalFailure()) return;
    window = &open(request());
    state = window->state().get();
    // Opening the window can leave sizes and a frame request behind; clearing both lets the tests
    // count from zero.
    renderer->sizes.clear();
    state->frame_request_handle->redraw_requested = false;
  }
  // Reading also clears the request, so each call tells only of frames asked for since the last
  // one.
  bool frame_asked() { return state->frame_request_handle->redraw_requested.exchange(false); }

  WindowsWindow* window = nullptr;
  NativeWindowState* state = nullptr;
};

TEST_F(DeviceRecoveryTest, AResizeThatFailsOnAWorkingDeviceIsRetriedAtTheNextPaint) {
  // Stays in force until it is reset, so both the direct resize and the first paint fail.
  renderer->resize_error = "Failed to resize swap chain";
  resize_renderer(*state, 640, 480, false);
  EXPECT_EQ(state->pending_resize, (std::pair<uint32_t, uint32_t>{640, 480}));
  EXPECT_TRUE(frame_asked());
  // The renderer does not report a lost device, so the failure must not start a recovery.
  EXPECT_FALSE(state->device_recovery_flag->load());

  // The paint retries at the stored size even though the renderer keeps it already; failing
  // again it asks for no further frame.
  window->on_request_frame([](const brix::FrameRequest&) {});
  ASSERT_TRUE(handle_paint(window->state(), false));
  EXPECT_EQ(renderer->sizes, (std::vector<std::pair<int32_t, int32_t>>{{640, 480}, {640, 480}}));
  // One and not two: the first resize had nothing pending, and only the retry makes the renderer
  // forget its size.
  EXPECT_EQ(renderer->forgotten, 1);
  EXPECT_FALSE(frame_asked());
  EXPECT_TRUE(state->pending_resize.has_value());

  // From here the resize works: the next paint makes the third call and clears the pending size,
  // and the paint after it makes none.
  renderer->resize_error.reset();
  ASSERT_TRUE(handle_paint(window->state(), false));
  EXPECT_FALSE(state->pending_resize.has_value());
  ASSERT_TRUE(handle_paint(window->state(), false));
  EXPECT_EQ(renderer->sizes.size(), 3u);  // nothing pending any more
}

TEST_F(DeviceRecoveryTest, AResizeThatFailsOnALostDeviceAsksTheFrameThreadToRecover) {
  renderer->resize_error = "devices missing";
  renderer->lost = true;
  // An older pending size, to show that the lost device branch drops it and does not store 640x480
  // in its place.
  state->pending_resize = std::pair<uint32_t, uint32_t>{10, 10};
  resize_renderer(*state, 640, 480, true);
  EXPECT_FALSE(state->pending_resize.has_value());
  EXPECT_TRUE(state->device_recovery_flag->load());
  // A frame is requested although the caller is a paint, unlike on a working device: the request
  // is what wakes the frame thread.
  EXPECT_TRUE(frame_asked());
}

TEST_F(DeviceRecoveryTest, ARendererIsRebuiltUpToFiveTimesWithGrowingWaits) {
  const DirectXDevices devices = DirectXDevices::create().value();
  struct Case {
    int failing;
    bool ok;
    std::vector<milliseconds> waits;
  };
  for (const Case& c : {Case{0, true, {}}, Case{2, true, {milliseconds(110), milliseconds(120)}},
                        Case{5, false, {milliseconds(110), milliseconds(120), milliseconds(130), milliseconds(140)}}}) {
    SCOPED_TRACE(c.failing);
    FakeRenderer fake;
    fake.failing_rebuilds = c.failing;
    Waits waits;
    base::Result<void> recovered = recover_renderer(fake, devices, waits.sleep());
    EXPECT_EQ(recovered.ok(), c.ok);
    EXPECT_EQ(waits.seen, c.waits);
    // The failing rebuilds plus the one that works, but at most five: 0 failures give 1 call, 2
    // give 3, and 5 give 5, because no sixth attempt is made.
    EXPECT_EQ(fake.rebuilds, std::min(c.failing + 1, 5));
    if (!c.ok) {
      // The chain runs from the outermost context to the cause, which comes from the fake
      // renderer.
      EXPECT_EQ(recovered.error().chain(),
                (std::vector<std::string>{"DirectXRenderer failed to recover from lost device after multiple attempts",
                                          "DirectXRenderer handling device lost", "Creating DirectX resources"}));
    }
  }
}

TEST_F(DeviceRecoveryTest, TheNewDevicesRebuildTheRendererAndTheNextFrameIsWhole) {
  const DirectXDevices devices = DirectXDevices::create().value();
  std::vector<bool> forced;
  window->on_request_frame([&](const brix::FrameRequest& r) { forced.push_back(r.force_draw); });
  // This size and the failure count below are leftovers of earlier trouble that a successful
  // rebuild has to clear.
  state->pending_resize = std::pair<uint32_t, uint32_t>{10, 10};
  state->recovery_failures = 3;
  const uint64_t generation = state->devices_handoff->publish(devices);
  // Only the latest generation names devices: an address, or an older number, does nothing.
  for (int64_t stale : {int64_t(reinterpret_cast<intptr_t>(&devices)), int64_t(generation) + 1}) {
    // The answer is 0 for a number that is ignored and for one that is accepted, so the count of
    // rebuilds is what tells them apart.
    EXPECT_EQ(send(*window, kDevicesReplaced, platform->validation_number(), stale), 0);
  }
  EXPECT_EQ(renderer->rebuilds, 0);
  EXPECT_EQ(send(*window, kDevicesReplaced, platform->validation_number(), int64_t(generation)), 0);
  EXPECT_EQ(renderer->rebuilds, 1);
  EXPECT_EQ(state->recovery_failures, 0u);
  EXPECT_FALSE(state->pending_resize.has_value());
  send(*window, msg::paint);
  // The rebuild draws nothing by itself; it leaves a mark that the paint turns into one forced
  // frame.
  EXPECT_EQ(forced, std::vector<bool>{true});
  EXPECT_EQ(renderer->present_cleared, 1);

  // With lParam 0 the message only redraws.
  send(*window, kDevicesReplaced, platform->validation_number(), 0);
  EXPECT_EQ(renderer->rebuilds, 1);
  // The second frame is not forced, since the first one used up the mark.
  EXPECT_EQ(forced, (std::vector<bool>{true, false}));
}

TEST_F(DeviceRecoveryTest, AFailedRebuildAsksForAnotherRecoveryAndTheFifthInARowEndsTheProcess) {
  const DirectXDevices devices = DirectXDevices::create().value();
  // Far more than the 5 x 5 = 25 rebuilds that five failed recoveries make, so none of them
  // succeeds.
  renderer->failing_rebuilds = 1000;
  Waits waits;
  // Covers failures 1 to 4. The fifth is left to the death check below.
  for (uint32_t failure = 1; failure < kRecoveryAttempts; ++failure) {
    handle_devices_replaced(*state, devices, waits.sleep());
    EXPECT_EQ(state->recovery_failures, failure);
    // Cleared on reading, so every round has to set the flag anew.
    EXPECT_TRUE(state->device_recovery_flag->exchange(false));
    EXPECT_TRUE(frame_asked());
  }
  // The call runs in a child process, which starts with the four failures counted so far; the text
  // is matched against what that process prints.
  EXPECT_DEATH(handle_devices_replaced(*state, devices, waits.sleep()),
               "Device lost: DirectXRenderer failed to recover from lost device after multiple attempts: "
               "DirectXRenderer handling device lost: Creating DirectX resources");
}

TEST_F(DeviceRecoveryTest, DevicesThatNeverComeBackEndTheRecoveryAfterFiveAttempts) {
  DirectXDevices devices = DirectXDevices::create().value();
  // Kept to show at the end that a failed recovery does not replace the caller's devices.
  const auto old_device = devices.device;
  Waits waits;
  int attempts = 0;
  base::Result<void> recovered = recover_lost_device(
      devices, *platform->devices_handoff(), platform->platform_window(), platform->validation_number(),
      platform->windows(),
      [&]() -> base::Result<DirectXDevices> {
        ++attempts;
        return base::Error("no adapter");
      },
      waits.sleep());
  ASSERT_FALSE(recovered.ok());
  EXPECT_EQ(attempts, 5);
  // The 350 ms come before the first attempt, and four waits lie between the five attempts. There
  // is no 200 ms wait, because no window is told to redraw.
  EXPECT_EQ(waits.seen, (std::vector<milliseconds>{milliseconds(350), milliseconds(110), milliseconds(120),
                                                   milliseconds(130), milliseconds(140)}));
  EXPECT_EQ(recovered.error().chain(),
            (std::vector<std::string>{"DirectXRenderer failed to recover from lost device after multiple attempts",
                                      "Failed to recreate new DirectX devices after device lost", "no adapter"}));
  EXPECT_EQ(devices.device, old_device);
}

TEST_F(DeviceRecoveryTest, NewDevicesReachEveryWindowWhichThenRedrawsWhole) {
  DirectXDevices devices = DirectXDevices::create().value();
  std::vector<bool> forced;
  window->on_request_frame([&](const brix::FrameRequest& r) { forced.push_back(r.force_draw); });
  // The recovery finds windows through the platform's list, so the window has to be entered there
  // to get the messages.
  platform->add_window(std::make_unique<WindowHandleEntry>(window->state(), state->frame_request_handle, state->hwnd));
  // A window that changes the window list while it rebuilds (one opening or closing) needs
  // the list unlocked: the recovery holds no lock on it while the windows answer.
  renderer->on_rebuild = [&] { platform->windows()->remove(win::WindowHandle{0xDEAD}); };
  Waits waits;
  // Made beforehand, so that the device that arrives can be compared with a known one.
  const DirectXDevices fresh = DirectXDevices::create().value();
  ASSERT_TRUE(recover_lost_device(
                  devices, *platform->devices_handoff(), platform->platform_window(), platform->validation_number(),
                  platform->windows(), [&] { return base::Result<DirectXDevices>(fresh); }, waits.sleep())
                  .ok());
  EXPECT_EQ(devices.device, fresh.device);
  // The first attempt succeeds, so none of the growing waits appears: 350 ms before it and 200 ms
  // before the redraw are all.
  EXPECT_EQ(waits.seen, (std::vector<milliseconds>{milliseconds(350), milliseconds(200)}));
  // Two messages reach the window, but only the one about the new devices rebuilds the renderer;
  // the other brings the single forced frame.
  EXPECT_EQ(renderer->rebuilds, 1);
  EXPECT_EQ(forced, std::vector<bool>{true});
}

}  // namespace
}  // namespace brix_windows
