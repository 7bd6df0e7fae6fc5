#include "host/gpu/swap_chain.h"

#include <gtest/gtest.h>

#include "host/gpu/factory.h"
#include "host/gpu/testing/pictures.h"
#include "host/gpu/testing/test_device.h"

namespace host::gpu {
namespace {

using testing::known_picture;
using testing::made;

struct GpuSwapChainTest : ::testing::Test {
  GpuSwapChainTest() {
    const FeatureLevel levels[] = {FeatureLevel::level_11_1};
    created = create_device(software_adapter(), levels, {testing::test_programs(), 1});
    factory = create_factory({.adapters = {}, .poison_discarded_buffers = true});
  }

  std::shared_ptr<SwapChain> window_chain(uint32_t width, uint32_t height,
                                          SwapEffect effect = SwapEffect::flip_discard) {
    SwapChainDesc desc{width, height};
    desc.swap_effect = effect;
    desc.alpha_mode = AlphaMode::ignore;
    desc.scaling = Scaling::none;
    return made(factory->create_swap_chain_for_window(created.device, window, desc));
  }

  CreatedDevice created;
  std::shared_ptr<Factory> factory;
  std::shared_ptr<OffscreenTarget> window = std::make_shared<OffscreenTarget>();
};

TEST_F(GpuSwapChainTest, FactoryListsItsAdaptersThenNotFound) {
  AdapterDesc other;
  set_adapter_description(other, "Second");
  other.driver_version.reset();
  auto listed = create_factory({.adapters = {software_adapter(), other}});
  AdapterDesc desc;
  ASSERT_EQ(made(listed->enum_adapters(0))->get_desc(desc), Status::ok);
  EXPECT_EQ(desc.flags, adapter_flag_software);
  uint64_t version = 0;
  EXPECT_EQ(made(listed->enum_adapters(0))->driver_version(version), Status::ok);
  EXPECT_EQ(made(listed->enum_adapters(1))->driver_version(version), Status::unsupported);
  EXPECT_EQ(listed->enum_adapters(2).status, Status::not_found);
  EXPECT_EQ(create_factory()->enum_adapters(1).status, Status::not_found);
}

TEST_F(GpuSwapChainTest, CreationRefusesBadDescriptions) {
  struct Case {
    SwapChainDesc desc;
    Status expected;
  } cases[] = {
      {{0, 10}, Status::invalid_call},
      {{10, 16385}, Status::invalid_call},
      {{10, 10, Format::rgba8_unorm}, Status::invalid_call},
      {{10, 10, Format::bgra8_unorm, 1}, Status::invalid_call},
      {{10, 10, Format::bgra8_unorm, 17}, Status::invalid_call},
      {{16384, 1}, Status::ok},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(factory->create_swap_chain_for_composition(created.device, c.desc).status, c.expected)
        << c.desc.width << "x" << c.desc.height;
  }
  EXPECT_EQ(factory->create_swap_chain_for_window(created.device, nullptr, {10, 10}).status, Status::invalid_arg);
}

TEST_F(GpuSwapChainTest, BufferZeroStaysTheSameTextureAcrossPresents) {
  auto chain = window_chain(8, 4);
  auto first = made(chain->get_buffer(0));
  ASSERT_EQ(chain->present(0, 0), Status::ok);
  EXPECT_EQ(made(chain->get_buffer(0)), first);
  EXPECT_EQ(first->desc().width, 8u);
  EXPECT_EQ(first->desc().format, Format::bgra8_unorm);
  EXPECT_EQ(chain->get_buffer(1).status, Status::invalid_call);
  EXPECT_EQ(chain->get_buffer(3).status, Status::invalid_arg);
}

TEST_F(GpuSwapChainTest, PresentShowsTheBackBufferInTheWindow) {
  auto chain = window_chain(32, 16);
  auto picture = known_picture(32, 16, true);
  testing::fill(*created.context, *made(chain->get_buffer(0)), picture);
  ASSERT_EQ(chain->present(0, 0), Status::ok);
  EXPECT_EQ(window->pixels(), picture);
  EXPECT_EQ(chain->presents(), 1u);
}

// Draws wait in the device's context until their pixels are needed: a present shows them, and
// a resize may drop the back buffer once the draws that held it are done.
TEST_F(GpuSwapChainTest, PresentAndResizeFinishTheDrawsStillWaiting) {
  testing::TinyTarget t(4, 1);
  auto chain = made(factory->create_swap_chain_for_window(t.device, window, SwapChainDesc{4, 1}));
  {
    auto view = made(t.device->create_render_target_view(made(chain->get_buffer(0))));
    t.context->set_render_target(view, nullptr);
    t.draw(testing::rect(1, 0, 3, 1, {1, 1, 1, 1}));
    t.context->set_render_target(nullptr, nullptr);
  }
  ASSERT_EQ(chain->present(0, 0), Status::ok);
  EXPECT_EQ(window->pixels(), (std::vector<uint8_t>{0, 0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0, 0}));
  {
    auto view = made(t.device->create_render_target_view(made(chain->get_buffer(0))));
    t.context->set_render_target(view, nullptr);
    t.draw(testing::rect(0, 0, 4, 1, {1, 1, 1, 1}));
    t.context->set_render_target(nullptr, nullptr);
  }
  EXPECT_EQ(chain->resize_buffers(0, 8, 2, Format::unknown), Status::ok);
}

// A discarding present leaves poison behind, so drawing that relies on the old contents
// shows; a sequential one keeps them.
TEST_F(GpuSwapChainTest, DiscardingPresentPoisonsTheBackBuffer) {
  for (SwapEffect effect : {SwapEffect::flip_discard, SwapEffect::flip_sequential}) {
    auto chain = window_chain(4, 2, effect);
    auto buffer = made(chain->get_buffer(0));
    auto picture = known_picture(4, 2, true);
    testing::fill(*created.context, *buffer, picture);
    ASSERT_EQ(chain->present(0, 0), Status::ok);
    auto after = created.context->read_texture(*buffer);
    if (effect == SwapEffect::flip_discard) {
      for (size_t i = 0; i < after.size(); i += 4) {
        ASSERT_EQ(std::vector<uint8_t>(after.begin() + i, after.begin() + i + 4),
                  std::vector<uint8_t>(poisoned_texel, poisoned_texel + 4));
      }
    } else {
      EXPECT_EQ(after, picture);
    }
    EXPECT_EQ(window->pixels(), picture);
  }
}

// A composition swap chain flips its three buffers under the one back-buffer texture: the
// front is the picture just presented, and the back buffer comes round again two presents
// later.
TEST_F(GpuSwapChainTest, CompositionSwapChainFlipsItsBuffers) {
  SwapChainDesc desc{6, 3};
  desc.swap_effect = SwapEffect::flip_sequential;
  auto chain = made(factory->create_swap_chain_for_composition(created.device, desc));
  auto buffer = made(chain->get_buffer(0));
  EXPECT_EQ(chain->front().width, 0u);
  std::vector<std::vector<uint8_t>> pictures;
  for (uint8_t seed = 1; seed <= 3; ++seed) {
    pictures.push_back(known_picture(6, 3, true, seed));
    testing::fill(*created.context, *buffer, pictures.back());
    ASSERT_EQ(chain->present(0, 0), Status::ok);
    ImageView front = chain->front();
    EXPECT_EQ(std::vector<uint8_t>(front.pixels, front.pixels + 6 * 3 * 4), pictures.back());
  }
  EXPECT_EQ(made(chain->get_buffer(0)), buffer);
  EXPECT_EQ(created.context->read_texture(*buffer), pictures[0]);
  // A resize keeps the picture shown until the next present.
  buffer.reset();
  ASSERT_EQ(chain->resize_buffers(3, 4, 4, Format::bgra8_unorm), Status::ok);
  EXPECT_EQ(chain->front().width, 6u);
  ASSERT_EQ(chain->present(0, 0), Status::ok);
  EXPECT_EQ(chain->front().width, 4u);
}

TEST_F(GpuSwapChainTest, ResizeFailsWhileTheBackBufferIsHeldAndKeepsTheOldSize) {
  auto chain = window_chain(8, 8);
  auto buffer = made(chain->get_buffer(0));
  auto view = made(created.device->create_render_target_view(buffer));
  buffer.reset();
  // The view still holds the buffer.
  EXPECT_EQ(chain->resize_buffers(3, 16, 4, Format::bgra8_unorm), Status::invalid_call);
  EXPECT_EQ(chain->desc().width, 8u);
  view.reset();
  ASSERT_EQ(chain->resize_buffers(0, 16, 4, Format::unknown), Status::ok);
  EXPECT_EQ(chain->desc().buffer_count, 3u);
  auto resized = made(chain->get_buffer(0));
  EXPECT_EQ(resized->desc().width, 16u);
  EXPECT_EQ(resized->desc().height, 4u);
  // New buffers start cleared.
  auto cleared = created.context->read_texture(*resized);
  EXPECT_EQ(cleared, std::vector<uint8_t>(cleared.size(), 0));
  EXPECT_EQ(chain->resize_buffers(3, 0, 4, Format::bgra8_unorm), Status::invalid_call);
  EXPECT_EQ(chain->resize_buffers(1, 4, 4, Format::bgra8_unorm), Status::invalid_call);
}

TEST_F(GpuSwapChainTest, ResizedWindowTakesTheNewSizeOnTheNextPresent) {
  auto chain = window_chain(8, 8);
  ASSERT_EQ(chain->present(0, 0), Status::ok);
  ASSERT_EQ(chain->resize_buffers(3, 12, 6, Format::bgra8_unorm), Status::ok);
  auto picture = known_picture(12, 6, true, 3);
  testing::fill(*created.context, *made(chain->get_buffer(0)), picture);
  ASSERT_EQ(chain->present(0, 0), Status::ok);
  EXPECT_EQ(window->width(), 12u);
  EXPECT_EQ(window->pixels(), picture);
}

TEST_F(GpuSwapChainTest, PartialPresentChangesOnlyItsRectangles) {
  auto chain = window_chain(32, 32, SwapEffect::flip_sequential);
  auto buffer = made(chain->get_buffer(0));
  auto before = known_picture(32, 32, true, 0);
  testing::fill(*created.context, *buffer, before);
  ASSERT_EQ(chain->present(0, 0), Status::ok);
  auto after = known_picture(32, 32, true, 9);
  testing::fill(*created.context, *buffer, after);
  const Rect dirty[] = {{4, 4, 10, 12}, {20, -5, 40, 3}};
  ASSERT_EQ(chain->present1(0, 0, dirty), Status::ok);
  auto shown = window->pixels();
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      bool inside = (x >= 4 && x < 10 && y >= 4 && y < 12) || (x >= 20 && y < 3);
      size_t at = (size_t(y) * 32 + x) * 4;
      ASSERT_EQ(shown[at], (inside ? after : before)[at]) << x << "," << y;
    }
  }
}

TEST_F(GpuSwapChainTest, PresentAfterDeviceRemovalFails) {
  auto chain = window_chain(4, 4);
  created.device->test_control().remove_device(Status::device_hung);
  EXPECT_EQ(chain->present(0, 0), Status::device_removed);
  EXPECT_EQ(window->presents(), 0u);
  EXPECT_EQ(factory->create_swap_chain_for_composition(created.device, {4, 4}).status, Status::device_removed);
}

}  // namespace
}  // namespace host::gpu
