// A native window on a private X server owns a renderer whose presents reach the window.
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include "framework_windows/directx_renderer/directx_renderer.h"
#include "framework_windows/testing/offscreen_renderer.h"
#include "framework_windows/testing/png_files.h"
#include "framework_windows/testing/private_x_server_test.h"
#include "framework_windows/testing/sample_scene.h"
#include "framework_windows/testing/x_window_pixels.h"
#include "host/gpu/present_target.h"
#include "host/win/messages.h"
#include "host/win/test_support.h"

namespace brix_windows {
namespace {

constexpr int32_t kWindowWidth = 200;
constexpr int32_t kWindowHeight = 150;

// The bool parameter is passed on as composition_disabled, so the same picture is checked with and
// without composition.
class WindowRendererX11Test : public testing::PrivateXServerTest<::testing::TestWithParam<bool>> {
 protected:
  void SetUp() override {
    PrivateXServerTest::SetUp();
    // The window stays unset when the server is not ready, which is why TearDown tests it before
    // destroying it.
    if (!ready()) return;
    auto made = host::win::create_window({.class_name = host::win::testing::recording_class(recorder),
                                          .title = "renderer",
                                          .style = host::win::style::visible | host::win::style::overlapped_window,
                                          .bounds = {40, 30, kWindowWidth, kWindowHeight}});
    ASSERT_TRUE(made.ok()) << made.error().to_string();
    window = *made;
    // Messages are pumped until the first paint has been recorded, so no test body starts before
    // the window has been asked to draw.
    ASSERT_TRUE(host::win::testing::pump_until([&] { return recorder->count(host::win::msg::paint) > 0; }));
  }

  void TearDown() override {
    // The renderer was created on this window, so it goes first.
    renderer.reset();
    if (window) (void)host::win::destroy_window(window);
    // Empties the thread's queue so that leftover messages do not reach the next test.
    while (host::win::peek_message()) {
    }
    PrivateXServerTest::TearDown();
  }

  std::vector<uint8_t> read_window() { return testing::read_window_pixels(peer, window, kWindowWidth, kWindowHeight); }

  std::shared_ptr<host::win::testing::Recorder> recorder = std::make_shared<host::win::testing::Recorder>();
  host::win::WindowHandle window;
  std::unique_ptr<DirectXRenderer> renderer;
};

TEST_P(WindowRendererX11Test, TheWindowShowsWhatTheRendererDrawsOffscreen) {
  const bool composition_disabled = GetParam();
  const DirectXDevices devices = DirectXDevices::create().value();
  auto made = DirectXRenderer::create(window, devices, composition_disabled);
  ASSERT_TRUE(made.ok()) << made.error().to_string();
  renderer = std::move(made).take();
  ASSERT_TRUE(renderer->resize(kWindowWidth, kWindowHeight).ok());

  // Each scene is built with the renderer that will draw it: this one with the window renderer's
  // atlas, the reference with the offscreen renderer.
  brix::Scene scene = testing::sample_scene(*renderer->atlas());
  ASSERT_TRUE(renderer->present_swap_chain(scene, false).ok());
  std::vector<uint8_t> shown = read_window();

  testing::OffscreenRenderer offscreen(kWindowWidth, kWindowHeight);
  brix::Scene offscreen_scene = testing::sample_scene(offscreen);
  const std::vector<uint8_t> expected = offscreen.draw(offscreen_scene);
  // A size mismatch stops here, before the two buffers are compared byte by byte.
  ASSERT_EQ(shown.size(), expected.size());
  // Saved ahead of the comparison, so the picture exists when the check fails. The name differs by
  // mode, which keeps the second run from overwriting the first.
  testing::save_png(composition_disabled ? "x11_window_direct" : "x11_window_composed", shown, kWindowWidth,
                    kWindowHeight);
  // The server keeps no alpha in a window of depth 24: the colour bytes must match.
  EXPECT_EQ(testing::differing_colour_bytes(shown, expected, 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(Composition, WindowRendererX11Test, ::testing::Values(false, true));

}  // namespace
}  // namespace brix_windows
