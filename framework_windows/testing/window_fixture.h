#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework_windows/events.h"
#include "framework_windows/platform.h"
#include "framework_windows/window.h"
#include "host/win/message_loop.h"
#include "host/win/messages.h"
#include "host/win/monitors.h"
#include "host/win/window_system.h"

// A headless platform with two monitors and windows whose renderer records what it is told.
namespace brix_windows {

namespace win = host::win;
namespace msg = host::win::msg;

struct FakeTileCache : TileCache {
  int clears = 0;
  void clear() override { ++clears; }
};

struct FakeRenderer : WindowRenderer {
  std::vector<std::pair<int32_t, int32_t>> sizes;
  int present_cleared = 0;
  int forgotten = 0;
  FakeTileCache tiles;
  std::optional<std::string> resize_error;  // every resize fails with it
  bool lost = false;
  int failing_rebuilds = 0;  // device-loss rebuilds that fail before one succeeds
  int rebuilds = 0;
  std::function<void()> on_rebuild;  // runs inside each rebuild
  base::Result<void> resize(uint32_t width, uint32_t height) override {
    sizes.emplace_back(width, height);
    if (resize_error) return base::Error(*resize_error);
    return {};
  }
  void forget_size() override { ++forgotten; }
  bool device_lost() const override { return lost; }
  void clear_present_flag() override { ++present_cleared; }
  TileCache& tile_cache() override { return tiles; }
  base::Result<void> present(const brix::Scene&, bool) override { return {}; }
  std::shared_ptr<brix::PlatformAtlas> sprite_atlas() override { return nullptr; }
  base::Result<void> handle_device_lost(const DirectXDevices&) override {
    if (on_rebuild) on_rebuild();
    if (++rebuilds <= failing_rebuilds) return base::Error("Creating DirectX resources");
    return {};
  }
};

inline brix::Bounds<brix::Pixels> logical(float x, float y, float w, float h) {
  return {{brix::Pixels(x), brix::Pixels(y)}, {brix::Pixels(w), brix::Pixels(h)}};
}

class BrixWindowsWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(win::use_window_system(win::WindowSystem::headless).ok());
    win::set_headless_monitors({win::Monitor{.handle = win::MonitorHandle{1},
                                             .name = "LEFT-1",
                                             .bounds = {0, 0, 1920, 1080},
                                             .work_area = {0, 0, 1920, 1040},
                                             .primary = true},
                                win::Monitor{.handle = win::MonitorHandle{2},
                                             .name = "RIGHT-1",
                                             .bounds = {1920, 0, 1280, 1024},
                                             .work_area = {1920, 0, 1280, 1024}}});
    auto made = WindowsPlatform::create(true);
    ASSERT_TRUE(made.ok()) << made.error().to_string();
    platform = std::move(made).take();
  }
  void TearDown() override {
    // The callbacks hold the test's locals, which are gone by now.
    for (auto& w : windows) w->state()->callbacks = NativeWindowCallbacks{};
    windows.clear();
    pump();
    platform.reset();
    win::set_headless_monitors({});
    win::set_headless_dpi(96);
    while (win::peek_message()) {
    }
  }

  WindowCreationInfo info() {
    WindowCreationInfo i;
    i.frame_thread = platform->frame_request();
    i.main_thread = platform->foreground_executor();
    i.validation_number = platform->validation_number();
    i.platform_window = platform->platform_window();
    i.devices_handoff = platform->devices_handoff();
    i.make_renderer = [this](win::WindowHandle) -> base::Result<std::unique_ptr<WindowRenderer>> {
      auto made = std::make_unique<FakeRenderer>();
      renderer = made.get();
      return std::unique_ptr<WindowRenderer>(std::move(made));
    };
    return i;
  }

  WindowOpenRequest request(bool show = true) {
    WindowOpenRequest r;
    r.bounds = logical(100, 50, 800, 600);
    r.show = show;
    return r;
  }

  WindowsWindow& open(WindowOpenRequest r) {
    auto made = create_window(brix::AnyWindowHandle{}, std::move(r), info());
    EXPECT_TRUE(made.ok()) << made.error().to_string();
    windows.push_back(std::move(made).take());
    return *windows.back();
  }

  // Handles what is queued now, posted tasks included, as the loop would.
  void pump() {
    for (int round = 0; round < 3; ++round)
      while (auto m = win::peek_message()) win::dispatch_message(*m);
  }

  int64_t send(WindowsWindow& w, uint32_t message, uint64_t wparam = 0, int64_t lparam = 0) {
    return window_procedure(w.state()->hwnd, message, wparam, lparam);
  }

  std::unique_ptr<WindowsPlatform> platform;
  std::vector<std::unique_ptr<WindowsWindow>> windows;
  FakeRenderer* renderer = nullptr;  // the last window's, owned by its state
};

}  // namespace brix_windows
