// Windows that the platform opens on a private X server draw their frames through their own
// renderer: what the X server shows is what the window's scene holds.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <optional>
#include <string>

#include "framework/composition/composition_surface.h"
#include "framework/testing/log_capture.h"
#include "framework_windows/directx_atlas.h"
#include "framework_windows/directx_devices.h"
#include "framework_windows/platform.h"
#include "framework_windows/testing/offscreen_renderer.h"
#include "framework_windows/testing/png_files.h"
#include "framework_windows/testing/private_x_server_test.h"
#include "framework_windows/testing/sample_scene.h"
#include "framework_windows/testing/windowed_platform.h"
#include "framework_windows/testing/x_window_pixels.h"
#include "framework_windows/window.h"
#include "host/gpu/device.h"
#include "host/gpu/test_control.h"
#include "host/shell/testing/scoped_env.h"
#include "host/win/message_loop.h"
#include "host/win/test_support.h"
#include "host/win/window.h"

namespace brix_windows {
namespace {

namespace win = host::win;

// Two frames that differ: the sample scene, then the same with a banner over it.
brix::Scene frame_scene(DirectXAtlas& atlas, int frame) { return testing::sample_scene(atlas, frame == 1); }

std::vector<uint8_t> offscreen_frame(int32_t width, int32_t height, int frame) {
  testing::OffscreenRenderer offscreen(width, height);
  brix::Scene scene = frame_scene(*offscreen.renderer->atlas(), frame);
  return offscreen.draw(scene);
}

class WindowPresentX11Test : public testing::PrivateXServerTest<> {
 protected:
  void TearDown() override {
    close_window();
    platform.reset();
    while (win::peek_message()) {
    }
    PrivateXServerTest::TearDown();
  }

  // A platform that shows windows: its frame thread runs and it holds the process's devices.
  void start_platform() {
    auto made = testing::windowed_platform();
    ASSERT_TRUE(made.ok()) << made.error().to_string();
    platform = std::move(made).take();
    ASSERT_TRUE(platform->devices().has_value());
  }

  // Opens and shows a window whose every frame draws `frame_shown` through its presenter, as
  // the framework's window does.
  void open_window(int32_t width, int32_t height) {
    brix::WindowParams params;
    params.bounds = brix::WindowBounds::windowed(
        {{brix::Pixels(40), brix::Pixels(30)}, {brix::Pixels(float(width)), brix::Pixels(float(height))}});
    auto opened = platform->open_window(brix::AnyWindowHandle{}, params);
    ASSERT_TRUE(opened.ok()) << opened.error().to_string();
    window.reset(static_cast<WindowsWindow*>(std::move(opened).take().release()));
    ASSERT_EQ(window->scale_factor(), 1.0f);
    presenter = window->presenter();
    ASSERT_TRUE(presenter);
    atlas = std::dynamic_pointer_cast<DirectXAtlas>(window->sprite_atlas());
    ASSERT_TRUE(atlas);
    window->on_request_frame([this](const brix::FrameRequest&) {
      // Built each frame, as the framework does: after a device loss the atlas fills again.
      brix::Scene scene = frame_scene(*atlas, frame_shown);
      presenter->draw(scene);
      ++frames;
    });
    ASSERT_TRUE(window->map().ok());
  }

  void close_window() {
    if (!window) return;
    window->state()->callbacks = NativeWindowCallbacks{};
    std::weak_ptr<NativeWindowState> state = window->state();
    presenter.reset();
    atlas.reset();
    window.reset();
    // The native window goes from a main-thread task, and its renderer with it.
    EXPECT_TRUE(win::testing::pump_until([&] { return state.expired(); }));
  }

  std::vector<uint8_t> shown(int32_t width, int32_t height) {
    return testing::read_window_pixels(peer, window->state()->hwnd, width, height);
  }

  // Runs the loop until the window shows `expected`; the last picture read is kept.
  bool shows(const std::vector<uint8_t>& expected, int32_t width, int32_t height) {
    return win::testing::pump_until([&] {
      last = shown(width, height);
      return testing::differing_colour_bytes(last, expected, 0) == 0;
    });
  }

  std::unique_ptr<WindowsPlatform> platform;
  std::unique_ptr<WindowsWindow> window;
  std::shared_ptr<brix::CompositionPresenter> presenter;
  std::shared_ptr<DirectXAtlas> atlas;
  int frame_shown = 0;
  int frames = 0;
  std::vector<uint8_t> last;
};

constexpr int32_t width = 200;
constexpr int32_t height = 150;

TEST_F(WindowPresentX11Test, EveryFrameOfTheWindowShowsWhatItsSceneHoldsAndAsksForTheNext) {
  for (const char* disabled : {"1", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(disabled ? "composition disabled" : "composition");
    host::shell::testing::ScopedEnv composition("BRIX_DISABLE_DIRECT_COMPOSITION",
                                                disabled ? std::optional<std::string>(disabled) : std::nullopt);
    start_platform();
    open_window(width, height);
    frame_shown = 0;
    EXPECT_TRUE(shows(offscreen_frame(width, height, 0), width, height))
        << testing::differing_colour_bytes(last, offscreen_frame(width, height, 0), 0) << " bytes differ";
    testing::save_png(disabled ? "window_frame_direct" : "window_frame_composed", last, width, height);
    frame_shown = 1;
    EXPECT_TRUE(shows(offscreen_frame(width, height, 1), width, height));
    testing::save_png(disabled ? "window_frame2_direct" : "window_frame2_composed", last, width, height);
    // Each present asks for the next frame: frames keep coming with nobody asking.
    const int drawn = frames;
    EXPECT_TRUE(win::testing::pump_until([&] { return frames >= drawn + 3; }));
    close_window();
    platform.reset();
  }
}

TEST_F(WindowPresentX11Test, AResizedWindowFillsItsNewSize) {
  start_platform();
  open_window(width, height);
  ASSERT_TRUE(shows(offscreen_frame(width, height, 0), width, height));
  constexpr int32_t wider = 260, taller = 190;
  ASSERT_TRUE(
      win::set_window_pos(window->state()->hwnd, win::ZOrder::unchanged, {40, 30, wider, taller}, {.no_activate = true})
          .ok());
  const std::vector<uint8_t> expected = offscreen_frame(wider, taller, 0);
  EXPECT_TRUE(shows(expected, wider, taller)) << testing::differing_colour_bytes(last, expected, 0) << " bytes differ";
  testing::save_png("window_resized", last, wider, taller);
}

// Redrawing only what changed and leaving out what opaque quads hide are speed-ups: neither
// may change a single pixel of any frame.
TEST_F(WindowPresentX11Test, PartialRedrawAndCullingSwitchesNeverChangeWhatAFrameShows) {
  const std::vector<uint8_t> first = offscreen_frame(width, height, 0);
  const std::vector<uint8_t> second = offscreen_frame(width, height, 1);
  start_platform();
  for (const char* partial : {"0", "1"}) {
    for (const char* culling : {"0", "1"}) {
      SCOPED_TRACE(std::string("BRIX_PARTIAL_REDRAW=") + partial + " BRIX_OVERDRAW_CULLING=" + culling);
      host::shell::testing::ScopedEnv partial_redraw("BRIX_PARTIAL_REDRAW", partial);
      host::shell::testing::ScopedEnv overdraw_culling("BRIX_OVERDRAW_CULLING", culling);
      frame_shown = 0;
      open_window(width, height);
      EXPECT_TRUE(shows(first, width, height));
      frame_shown = 1;
      EXPECT_TRUE(shows(second, width, height));
      frame_shown = 0;
      EXPECT_TRUE(shows(first, width, height));
      close_window();
    }
  }
}

// The window's pixels as xwd dumps them (B, G, R and a spare byte per pixel), or empty when
// xwd fails or writes another layout than 32-bit pixels, least significant byte first.
std::vector<uint8_t> xwd_window_pixels(const std::string& display, uint32_t x_window, int32_t width, int32_t height) {
  const std::string command = "xwd -silent -display " + display + " -id " + std::to_string(x_window);
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  std::vector<uint8_t> dump;
  uint8_t chunk[65536];
  for (size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;) dump.insert(dump.end(), chunk, chunk + n);
  if (pclose(pipe) != 0 || dump.size() < 100) return {};
  // The header: 25 big-endian words, then the window's name, then ncolors colour entries.
  const auto word = [&](size_t i) {
    return uint32_t(dump[i * 4]) << 24 | uint32_t(dump[i * 4 + 1]) << 16 | uint32_t(dump[i * 4 + 2]) << 8 |
           dump[i * 4 + 3];
  };
  const uint32_t header = word(0), byte_order = word(7), bits_per_pixel = word(11), bytes_per_line = word(12);
  const uint32_t ncolors = word(19), dumped_width = word(4), dumped_height = word(5);
  if (byte_order != 0 || bits_per_pixel != 32 || int32_t(dumped_width) < width || int32_t(dumped_height) < height) {
    return {};
  }
  const size_t start = size_t(header) + size_t(ncolors) * 12;
  if (dump.size() < start + size_t(bytes_per_line) * size_t(height)) return {};
  std::vector<uint8_t> pixels;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = dump.data() + start + size_t(y) * bytes_per_line;
    pixels.insert(pixels.end(), row, row + size_t(width) * 4);
  }
  return pixels;
}

// A partial present sends the X window only the rectangles that changed: a mark the test
// drew into the window elsewhere stays, and the changed part shows the new frame, as xwd
// reads it back.
TEST_F(WindowPresentX11Test, APartialPresentSendsTheWindowOnlyWhatChanged) {
  host::shell::testing::ScopedEnv partial_redraw("BRIX_PARTIAL_REDRAW", "1");
  start_platform();
  open_window(width, height);
  const std::vector<uint8_t> first = offscreen_frame(width, height, 0);
  ASSERT_TRUE(shows(first, width, height));
  // A mark in a corner the banner of the next frame does not reach.
  const uint32_t x_window = win::native_surface(window->state()->hwnd)->x_window;
  const xcb_gcontext_t gc = xcb_generate_id(peer);
  const uint32_t magenta = 0xFF00FF;
  xcb_create_gc(peer, gc, x_window, XCB_GC_FOREGROUND, &magenta);
  const xcb_rectangle_t mark{2, 2, 10, 10};
  xcb_poly_fill_rectangle(peer, x_window, gc, 1, &mark);
  xcb_free_gc(peer, gc);
  free(xcb_get_input_focus_reply(peer, xcb_get_input_focus(peer), nullptr));

  frame_shown = 1;
  const int drawn = frames;
  ASSERT_TRUE(win::testing::pump_until([&] { return frames >= drawn + 3; }));
  const std::vector<uint8_t> dumped = xwd_window_pixels(server->display(), x_window, width, height);
  ASSERT_EQ(dumped.size(), size_t(width) * height * 4) << "xwd gave no picture of the window";
  testing::save_png("window_partial_present_xwd", dumped, width, height);
  std::vector<uint8_t> expected = offscreen_frame(width, height, 1);
  for (int32_t y = 2; y < 12; ++y) {
    for (int32_t x = 2; x < 12; ++x) {
      uint8_t* p = &expected[(size_t(y) * width + x) * 4];
      p[0] = 0xFF, p[1] = 0x00, p[2] = 0xFF;
    }
  }
  EXPECT_EQ(testing::differing_colour_bytes(dumped, expected, 0), 0u);
}

TEST_F(WindowPresentX11Test, AfterTheDeviceIsLostTheWindowDrawsOnNewDevices) {
  start_platform();
  open_window(width, height);
  ASSERT_TRUE(shows(offscreen_frame(width, height, 0), width, height));
  const std::shared_ptr<host::gpu::Device> lost = platform->devices()->device;
  // Frames drawn on the removed device are dropped; the next scene shows only once the
  // frame thread has made new devices and the window has rebuilt its renderer on them.
  frame_shown = 1;
  lost->test_control().remove_device(host::gpu::Status::device_removed);
  const std::vector<uint8_t> expected = offscreen_frame(width, height, 1);
  EXPECT_TRUE(shows(expected, width, height)) << testing::differing_colour_bytes(last, expected, 0) << " bytes differ";
  EXPECT_NE(platform->devices()->device, lost);
  testing::save_png("window_after_device_loss", last, width, height);
}

// The environment's removal switch takes each of the first two devices away at its fifth
// present: the frame thread makes new devices both times, and the window goes on drawing
// what its scenes hold on the third.
TEST_F(WindowPresentX11Test, AWindowKeepsDrawingAfterTheEnvironmentRemovesItsDeviceTwice) {
  host::shell::testing::ScopedEnv remove_at(host::gpu::kRemoveAtPresentVariable, "5");
  host::shell::testing::ScopedEnv removals(host::gpu::kRemovalsVariable, "2");
  auto& log = brix::testing::LogCapture::installed();
  log.take();
  start_platform();
  std::vector<std::shared_ptr<host::gpu::Device>> devices{platform->devices()->device};
  open_window(width, height);
  ASSERT_TRUE(win::testing::pump_until([&] {
    if (platform->devices()->device != devices.back()) devices.push_back(platform->devices()->device);
    return devices.size() == 3;
  }));
  frame_shown = 1;
  const std::vector<uint8_t> expected = offscreen_frame(width, height, 1);
  EXPECT_TRUE(shows(expected, width, height)) << testing::differing_colour_bytes(last, expected, 0) << " bytes differ";
  const int drawn = frames;
  EXPECT_TRUE(win::testing::pump_until([&] { return frames >= drawn + 10; }));
  EXPECT_EQ(devices[0]->removed_reason(), host::gpu::Status::device_removed);
  EXPECT_EQ(devices[1]->removed_reason(), host::gpu::Status::device_removed);
  EXPECT_EQ(devices[2]->removed_reason(), host::gpu::Status::ok);
  size_t recreated = 0;
  for (const auto& line : log.take()) recreated += line.message == "DirectX devices successfully recreated.";
  EXPECT_EQ(recreated, 2u);
}

}  // namespace
}  // namespace brix_windows
