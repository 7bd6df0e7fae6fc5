#include "host/gpu/x_window_target.h"

#include <gtest/gtest.h>

#include "host/gpu/composition.h"
#include "host/gpu/factory.h"
#include "host/gpu/testing/pictures.h"
#include "host/gpu/testing/test_device.h"
#include "host/gpu/testing/x_test_window.h"
#include "host/shell/testing/required_peer.h"

namespace host::gpu {
namespace {

using testing::known_picture;
using testing::made;

// The server drops the fourth byte of a depth-24 window: compare colours only there.
std::vector<uint8_t> colours(std::vector<uint8_t> pixels) {
  for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 0;
  return pixels;
}

class GpuXPresentTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    display = testing::XTestDisplay::start();
    KIVORA_REQUIRE_PEER(display != nullptr, "Xvfb");
    const FeatureLevel levels[] = {FeatureLevel::level_11_1};
    created = create_device(software_adapter(), levels, {testing::test_programs(), 1});
    auto connected = connect_x_present(display->name().c_str());
    ASSERT_TRUE(connected.ok()) << connected.error().to_string();
    connection = *connected;
  }

  std::shared_ptr<XWindowTarget> target_for(uint32_t window) {
    // Without shared memory, bands of at most 16 rows of a 301-pixel window.
    auto target = create_x_window_target(connection, window,
                                         {.shared_memory = GetParam(), .max_request_bytes = 24 + 16 * 301 * 4});
    EXPECT_TRUE(target.ok()) << target.error().to_string();
    if (!target.ok()) return nullptr;
    EXPECT_EQ((*target)->uses_shared_memory(), GetParam());
    return *target;
  }

  std::shared_ptr<SwapChain> chain_for(std::shared_ptr<XWindowTarget> target, uint32_t width, uint32_t height,
                                       AlphaMode alpha) {
    SwapChainDesc desc{width, height};
    desc.alpha_mode = alpha;
    desc.swap_effect = SwapEffect::flip_sequential;
    return made(create_factory()->create_swap_chain_for_window(created.device, std::move(target), desc));
  }

  // Saves what the screen shows (its fourth byte is not alpha) for a look.
  void save(const std::string& name, std::vector<uint8_t> pixels, uint32_t width, uint32_t height) {
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
    testing::write_png(::testing::TempDir() + name + (GetParam() ? "_shm" : "_put") + ".png", pixels, width, height);
  }

  std::unique_ptr<testing::XTestDisplay> display;
  CreatedDevice created;
  std::shared_ptr<XPresentConnection> connection;
};

TEST_P(GpuXPresentTest, OpaqueWindowShowsThePictureByteForByte) {
  const uint16_t width = 301, height = 203;
  xcb_window_t window = display->create_window(10, 20, width, height);
  auto chain = chain_for(target_for(window), width, height, AlphaMode::ignore);
  auto picture = known_picture(width, height, true);
  testing::fill(*created.context, *made(chain->get_buffer(0)), picture);
  ASSERT_EQ(chain->present(0, 0), Status::ok);
  auto shown = display->read(window, 0, 0, width, height);
  save("opaque", shown, width, height);
  EXPECT_EQ(colours(shown), colours(picture));
}

// Without a compositing manager the server shows an ARGB window over black: its colour bytes
// are the premultiplied colours themselves.
TEST_P(GpuXPresentTest, TransparentWindowKeepsAlphaAndShowsOverBlack) {
  const uint16_t width = 120, height = 64;
  ASSERT_TRUE(display->argb_visual());
  xcb_window_t window = display->create_window(0, 0, width, height, 32);
  auto target = target_for(window);
  ASSERT_EQ(target->depth(), 32);
  auto chain = chain_for(target, width, height, AlphaMode::premultiplied);
  auto picture = known_picture(width, height, false);
  testing::fill(*created.context, *made(chain->get_buffer(0)), picture);
  ASSERT_EQ(chain->present(0, 0), Status::ok);
  EXPECT_EQ(display->read(window, 0, 0, width, height), picture);
  auto screen = display->read(display->screen()->root, 0, 0, width, height);
  save("transparent_over_black", screen, width, height);
  EXPECT_EQ(colours(screen), colours(picture));
}

// An opaque swap chain in a window that keeps alpha shows opaque whatever its alpha bytes.
TEST_P(GpuXPresentTest, OpaquePictureInAnArgbWindowIsMadeOpaque) {
  const uint16_t width = 40, height = 20;
  xcb_window_t window = display->create_window(0, 0, width, height, 32);
  auto chain = chain_for(target_for(window), width, height, AlphaMode::ignore);
  auto picture = known_picture(width, height, false);
  testing::fill(*created.context, *made(chain->get_buffer(0)), picture);
  ASSERT_EQ(chain->present(0, 0), Status::ok);
  for (size_t i = 3; i < picture.size(); i += 4) picture[i] = 0xFF;
  EXPECT_EQ(display->read(window, 0, 0, width, height), picture);
}

TEST_P(GpuXPresentTest, PartialPresentChangesOnlyItsRectangles) {
  const uint16_t width = 200, height = 100;
  xcb_window_t window = display->create_window(0, 0, width, height);
  auto chain = chain_for(target_for(window), width, height, AlphaMode::ignore);
  auto buffer = made(chain->get_buffer(0));
  auto before = known_picture(width, height, true, 0);
  auto after = known_picture(width, height, true, 7);
  testing::fill(*created.context, *buffer, before);
  ASSERT_EQ(chain->present(0, 0), Status::ok);
  testing::fill(*created.context, *buffer, after);
  const Rect dirty[] = {{10, 10, 74, 74}, {150, 0, 200, 100}};
  ASSERT_EQ(chain->present1(0, 0, dirty), Status::ok);
  auto shown = colours(display->read(window, 0, 0, width, height));
  save("partial", shown, width, height);
  auto expected = colours(before);
  auto changed = colours(after);
  for (const Rect& r : dirty) {
    for (int y = r.top; y < r.bottom; ++y) {
      std::copy_n(changed.begin() + (y * width + r.left) * 4, (r.right - r.left) * 4,
                  expected.begin() + (y * width + r.left) * 4);
    }
  }
  EXPECT_EQ(shown, expected);
}

TEST_P(GpuXPresentTest, ResizedSwapChainPresentsAtItsNewSize) {
  xcb_window_t window = display->create_window(0, 0, 300, 300);
  auto chain = chain_for(target_for(window), 100, 80, AlphaMode::ignore);
  ASSERT_EQ(chain->present(0, 0), Status::ok);
  ASSERT_EQ(chain->resize_buffers(3, 260, 140, Format::bgra8_unorm), Status::ok);
  auto picture = known_picture(260, 140, true, 2);
  testing::fill(*created.context, *made(chain->get_buffer(0)), picture);
  ASSERT_EQ(chain->present(0, 0), Status::ok);
  EXPECT_EQ(colours(display->read(window, 0, 0, 260, 140)), colours(picture));
}

TEST_P(GpuXPresentTest, PresentIntoADestroyedWindowFails) {
  xcb_window_t window = display->create_window(0, 0, 16, 16);
  auto chain = chain_for(target_for(window), 16, 16, AlphaMode::ignore);
  xcb_destroy_window(display->connection(), window);
  display->sync();
  EXPECT_EQ(chain->present(0, 0), Status::fail);
}

// The composition of a window's visual tree reaches the X window like a present.
TEST_P(GpuXPresentTest, CompositionTreeShowsInTheWindow) {
  const uint16_t width = 160, height = 90;
  xcb_window_t window = display->create_window(0, 0, width, height, 32);
  auto composition = made(create_composition_device(created.device));
  auto x_target = target_for(window);
  auto target = made(composition->create_target_for_window(x_target));
  auto factory = create_factory();
  SwapChainDesc desc{width, height};
  auto base = made(factory->create_swap_chain_for_composition(created.device, desc));
  auto base_picture = known_picture(width, height, true);
  testing::fill(*created.context, *made(base->get_buffer(0)), base_picture);
  ASSERT_EQ(base->present(0, 0), Status::ok);
  auto root = made(composition->create_visual());
  target->set_root(root);
  // An empty tree shows nothing and leaves the target's way of presenting as it was.
  ASSERT_EQ(composition->commit(), Status::ok);
  ASSERT_EQ(root->set_content(base), Status::ok);
  ASSERT_EQ(composition->commit(), Status::ok);
  EXPECT_EQ(display->read(window, 0, 0, width, height), base_picture);

  // A translucent layer above part of it.
  auto layer = made(factory->create_swap_chain_for_composition(created.device, {40, 30}));
  auto layer_picture = known_picture(40, 30, false, 5);
  testing::fill(*created.context, *made(layer->get_buffer(0)), layer_picture);
  ASSERT_EQ(layer->present(0, 0), Status::ok);
  auto child = made(composition->create_visual());
  ASSERT_EQ(child->set_content(layer), Status::ok);
  child->set_offset_x(100);
  child->set_offset_y(50);
  ASSERT_EQ(root->add_visual(child, true, nullptr), Status::ok);
  ASSERT_EQ(composition->commit(), Status::ok);
  auto shown = display->read(window, 0, 0, width, height);
  save("composition_window", shown, width, height);
  EXPECT_EQ(x_target->uses_shared_memory(), GetParam());
  EXPECT_EQ(std::vector<uint8_t>(shown.begin(), shown.begin() + 4 * width * 50),
            std::vector<uint8_t>(base_picture.begin(), base_picture.begin() + 4 * width * 50));
  // Where the layer is opaque it hides the base.
  const size_t corner = (size_t(50) * width + 100) * 4;
  EXPECT_EQ(std::vector<uint8_t>(shown.begin() + corner, shown.begin() + corner + 4),
            std::vector<uint8_t>(layer_picture.begin(), layer_picture.begin() + 4));
}

INSTANTIATE_TEST_SUITE_P(Gpu, GpuXPresentTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "SharedMemory" : "ImageRequests"; });

TEST(GpuXWindowStateTest, UnmappedWindowIsCloaked) {
  auto display = testing::XTestDisplay::start();
  KIVORA_REQUIRE_PEER(display != nullptr, "Xvfb");
  auto connection = connect_x_present(display->name().c_str());
  ASSERT_TRUE(connection.ok());
  xcb_window_t window = display->create_window(0, 0, 10, 10);
  EXPECT_EQ(x_window_cloaked(**connection, window).value(), false);
  xcb_unmap_window(display->connection(), window);
  display->sync();
  EXPECT_EQ(x_window_cloaked(**connection, window).value(), true);
  xcb_map_window(display->connection(), window);
  // The window manager's mark counts as hidden too.
  const char* names[] = {"_NET_WM_STATE", "_NET_WM_STATE_HIDDEN"};
  xcb_atom_t atoms[2];
  for (int i = 0; i < 2; ++i) {
    auto* reply = xcb_intern_atom_reply(display->connection(),
                                        xcb_intern_atom(display->connection(), 0, strlen(names[i]), names[i]), nullptr);
    atoms[i] = reply->atom;
    free(reply);
  }
  xcb_change_property(display->connection(), XCB_PROP_MODE_REPLACE, window, atoms[0], XCB_ATOM_ATOM, 32, 1, &atoms[1]);
  display->sync();
  EXPECT_EQ(x_window_cloaked(**connection, window).value(), true);
  xcb_destroy_window(display->connection(), window);
  display->sync();
  EXPECT_FALSE(x_window_cloaked(**connection, window).ok());
}

}  // namespace
}  // namespace host::gpu
