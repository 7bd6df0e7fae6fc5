#include "framework_windows/directx_renderer/directx_renderer.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "framework/scene/scene.h"
#include "framework/testing/log_capture.h"
#include "framework_windows/testing/offscreen_renderer.h"
#include "framework_windows/testing/sample_scene.h"
#include "host/gpu/composition.h"
#include "host/gpu/device.h"
#include "host/gpu/factory.h"
#include "host/gpu/swap_chain.h"

namespace brix_windows {
namespace {

using host::gpu::Call;
using host::gpu::Fault;
using host::gpu::Status;

base::Result<std::unique_ptr<DirectXRenderer>> renderer_on(const DirectXDevices& devices, bool composition_disabled) {
  return DirectXRenderer::create_for_target({}, std::make_shared<host::gpu::OffscreenTarget>(), devices,
                                            composition_disabled);
}

TEST(DirectXRendererLifecycle, TheSwapChainFollowsTheCompositionSwitch) {
  const DirectXDevices devices = DirectXDevices::create().value();
  for (bool disabled : {false, true}) {
    auto renderer = renderer_on(devices, disabled).value();
    const host::gpu::SwapChainDesc& desc = renderer->resources()->swap_chain->desc();
    EXPECT_EQ(desc.width, 1u);
    EXPECT_EQ(desc.buffer_count, 3u);
    EXPECT_EQ(desc.swap_effect, host::gpu::SwapEffect::flip_discard);
    EXPECT_EQ(desc.scaling, disabled ? host::gpu::Scaling::none : host::gpu::Scaling::stretch);
    EXPECT_EQ(desc.alpha_mode, disabled ? host::gpu::AlphaMode::ignore : host::gpu::AlphaMode::premultiplied);
    EXPECT_EQ(renderer->resources()->swap_chain->for_composition(), !disabled);
    EXPECT_EQ(renderer->composition().has_value(), !disabled);
    EXPECT_EQ(renderer->devices()->dxgi_device != nullptr, !disabled);
    EXPECT_FALSE(renderer->presents_suspended());
  }
}

TEST(DirectXRendererLifecycle, ARendererWithoutCompositionSaysSo) {
  auto& log = brix::testing::LogCapture::installed();
  const DirectXDevices devices = DirectXDevices::create().value();
  for (bool disabled : {false, true}) {
    log.take();
    ASSERT_TRUE(renderer_on(devices, disabled).ok());
    size_t said = 0;
    for (const auto& line : log.take()) {
      said += line.level == base::log::Level::Info && line.target == "brix_windows::directx_renderer" &&
              line.message == "Direct Composition is disabled.";
    }
    EXPECT_EQ(said, disabled ? 1u : 0u);
  }
}

// With culling off the atlas marks no tile opaque, so no sprite becomes an occluder.
TEST(DirectXRendererLifecycle, TheCullingSwitchReachesTheAtlas) {
  const DirectXDevices devices = DirectXDevices::create().value();
  for (const char* value : {"0", "1"}) {
    setenv("BRIX_OVERDRAW_CULLING", value, 1);
    auto renderer = renderer_on(devices, false).value();
    unsetenv("BRIX_OVERDRAW_CULLING");
    const brix::AtlasTile tile = testing::atlas_tile(*renderer->atlas(), {brix::AtlasImageKey{9, 0}}, 8, 8,
                                                     testing::checker(8, true));
    EXPECT_EQ(renderer->atlas()->is_opaque({tile.texture_id.index, tile.texture_id.kind, tile.tile_id}),
              value[0] == '1');
    EXPECT_EQ(renderer->overdraw_culling_disabled(), value[0] == '0');
  }
}

TEST(DirectXRendererLifecycle, EveryFailedCreationNamesItsStep) {
  struct Case {
    Call call;
    uint32_t skip;
    bool no_object;
    const char* context;
  };
  // Creation order: the targets (view, depth texture, depth view), the rasterizer state, the
  // two constant buffers and the sampler, then the pipelines.
  const Case cases[] = {
      {Call::create_render_target_view, 0, false, "Creating DirectX resources"},
      {Call::create_texture, 0, true, "Creating DirectX resources"},
      {Call::create_depth_stencil_view, 0, false, "Creating DirectX resources"},
      {Call::create_rasterizer_state, 0, true, "Creating DirectX resources"},
      {Call::create_buffer, 1, false, "Creating DirectX global elements"},
      {Call::create_sampler_state, 0, true, "Creating DirectX global elements"},
      {Call::create_buffer, 2, false, "Creating DirectX render pipelines"},
      {Call::create_pixel_shader, 3, false, "Creating DirectX render pipelines"},
      {Call::create_composition_device, 0, false, "Creating DirectComposition"},
      {Call::create_composition_target, 0, true, "Creating DirectComposition"},
      {Call::create_composition_visual, 0, false, "Creating DirectComposition"},
      {Call::composition_commit, 0, false, "Setting swap chain for DirectComposition"},
  };
  for (const Case& c : cases) {
    const DirectXDevices devices = DirectXDevices::create().value();
    devices.device->test_control().inject(c.call, {Status::out_of_memory, c.no_object, c.skip});
    auto renderer = renderer_on(devices, false);
    ASSERT_FALSE(renderer.ok()) << c.context;
    EXPECT_EQ(renderer.error().outermost(), c.context);
  }
  // Composition made on a removed device.
  const DirectXDevices removed = DirectXDevices::create().value();
  removed.device->test_control().remove_device(Status::device_removed);
  EXPECT_EQ(renderer_on(removed, true).error().outermost(), "Creating DirectX resources");
}

TEST(DirectXRendererLifecycle, ResizeClampsAndSkipsAnUnchangedSize) {
  testing::OffscreenRenderer r(1, 1);
  host::gpu::SwapChain& swap_chain = *r.renderer->resources()->swap_chain;
  EXPECT_TRUE(r.renderer->resize(0, 0).ok());
  EXPECT_EQ(swap_chain.desc().width, 1u);
  r.devices.device->test_control().set_recording(true);
  EXPECT_TRUE(r.renderer->resize(64, 48).ok());
  const uint64_t views = r.devices.device->test_control().count(Call::create_render_target_view);
  EXPECT_TRUE(r.renderer->resize(64, 48).ok());
  EXPECT_EQ(r.devices.device->test_control().count(Call::create_render_target_view), views);
  EXPECT_EQ(swap_chain.desc().width, 64u);
  EXPECT_EQ(swap_chain.desc().height, 48u);
  EXPECT_EQ(r.renderer->resources()->viewport.width, 64.0f);
  EXPECT_TRUE(r.renderer->resize(uint32_t(-5), 10).ok());
  EXPECT_EQ(swap_chain.desc().width, 1u);
}

TEST(DirectXRendererLifecycle, AFailedResizeLeavesPresentsDoingNothingUntilTheNextOne) {
  testing::OffscreenRenderer r(8, 8);
  r.devices.device->test_control().inject(Call::create_render_target_view, {Status::out_of_memory});
  EXPECT_FALSE(r.renderer->resize(16, 16).ok());
  EXPECT_FALSE(r.renderer->resources()->render_target_view);
  brix::Scene scene;
  const uint64_t presents = r.target->presents();
  EXPECT_TRUE(r.renderer->present_swap_chain(scene, false).ok());
  EXPECT_EQ(r.target->presents(), presents);
  EXPECT_TRUE(r.renderer->resize(16, 16).ok());  // the stored size: nothing to do
  EXPECT_TRUE(r.renderer->resize(20, 20).ok());
  EXPECT_TRUE(r.renderer->present_swap_chain(scene, false).ok());
  EXPECT_EQ(r.target->width(), 20u);
}

TEST(DirectXRendererLifecycle, APresentOnARemovedDeviceFails) {
  testing::OffscreenRenderer r(8, 8);
  brix::Scene scene;
  EXPECT_TRUE(r.renderer->present_swap_chain(scene, false).ok());
  r.devices.device->test_control().remove_device(Status::device_removed);
  base::Result<void> presented = r.renderer->present_swap_chain(scene, false);
  ASSERT_FALSE(presented.ok());
  EXPECT_EQ(presented.error().outermost(), "Presenting swap chain failed");
}

TEST(DirectXRendererLifecycle, ARebuildAfterADeviceLossSuspendsPresentsUntilThePaintHandlingResumesThem) {
  for (bool composition_disabled : {false, true}) {
    testing::OffscreenRenderer r(32, 24, composition_disabled);
    brix::Scene scene = testing::sample_scene(r);
    const std::vector<uint8_t> before = r.draw(scene);
    r.devices.device->test_control().remove_device(Status::device_removed);

    const DirectXDevices fresh = DirectXDevices::create().value();
    ASSERT_TRUE(r.renderer->handle_device_lost(fresh).ok());
    EXPECT_TRUE(r.renderer->presents_suspended());
    EXPECT_EQ(r.renderer->devices()->device, fresh.device);
    EXPECT_EQ(r.renderer->composition().has_value(), !composition_disabled);
    EXPECT_EQ(r.renderer->resources()->swap_chain->desc().width, 32u);
    const uint64_t presents = r.target->presents();
    EXPECT_TRUE(r.renderer->present_swap_chain(scene, false).ok());
    EXPECT_EQ(r.target->presents(), presents);

    r.renderer->resume_presents();
    r.devices = fresh;
    brix::Scene again = testing::sample_scene(r);  // the atlas forgot its tiles
    EXPECT_EQ(testing::differing_bytes(before, r.draw(again)), 0u);
    EXPECT_TRUE(r.renderer->present_swap_chain(again, false).ok());
    EXPECT_EQ(r.target->presents(), presents + 1);
  }
}

TEST(DirectXRendererLifecycle, AFailedRebuildLeavesNoDevicesAndALaterOneCanSucceed) {
  struct Case {
    Call call;
    uint32_t skip;
    const char* context;
  };
  const Case cases[] = {
      {Call::create_depth_stencil_view, 0, "Creating DirectX resources"},
      {Call::create_sampler_state, 0, "Creating DirectXGlobalElements"},
      {Call::create_vertex_shader, 2, "Creating DirectXRenderPipelines"},
  };
  for (const Case& c : cases) {
    testing::OffscreenRenderer r(16, 16);
    const DirectXDevices failing = DirectXDevices::create().value();
    failing.device->test_control().inject(c.call, {Status::out_of_memory, false, c.skip});
    base::Result<void> rebuilt = r.renderer->handle_device_lost(failing);
    ASSERT_FALSE(rebuilt.ok());
    EXPECT_EQ(rebuilt.error().outermost(), c.context);
    EXPECT_FALSE(r.renderer->devices().has_value());
    EXPECT_FALSE(r.renderer->resources().has_value());
    brix::Scene scene;
    EXPECT_TRUE(r.renderer->present_swap_chain(scene, false).ok());
    EXPECT_EQ(r.renderer->resize(40, 40).error().to_string(), "devices missing");

    ASSERT_TRUE(r.renderer->handle_device_lost(DirectXDevices::create().value()).ok());
    EXPECT_EQ(r.renderer->resources()->swap_chain->desc().width, 40u);
  }
}

host::gpu::Adapter adapter(uint32_t flags, uint32_t vendor, uint32_t device) {
  host::gpu::AdapterDesc desc;
  desc.flags = flags;
  desc.vendor_id = vendor;
  desc.device_id = device;
  return host::gpu::Adapter(desc);
}

TEST(DirectXRendererLifecycle, SwitchesTakeZeroAndOneAndOtherwiseTheAdapterRule) {
  const host::gpu::Adapter hardware = adapter(host::gpu::adapter_flag_none, 0x10DE, 0x2204);
  const host::gpu::Adapter software = adapter(host::gpu::adapter_flag_software, 0, 0);
  const host::gpu::Adapter basic_driver = adapter(host::gpu::adapter_flag_none, 0x1414, 0x8C);
  host::gpu::AdapterDesc broken_desc;
  broken_desc.flags = host::gpu::adapter_flag_software;
  broken_desc.desc_status = Status::fail;
  const host::gpu::Adapter broken(broken_desc);
  struct Case {
    const char* value;  // null: unset
    const host::gpu::Adapter* adapter;
    bool on;
  };
  const Case cases[] = {
      {"1", &hardware, true},       {"0", &basic_driver, false}, {"true", &hardware, false},
      {"01", &software, true},      {"", &basic_driver, true},   {nullptr, &software, true},
      {nullptr, &hardware, false},  {nullptr, &broken, false},   {"0", &software, false},
  };
  for (const Case& c : cases) {
    for (const char* variable : {"BRIX_OVERDRAW_CULLING", "BRIX_PARTIAL_REDRAW"}) {
      if (c.value) {
        setenv(variable, c.value, 1);
      } else {
        unsetenv(variable);
      }
    }
    EXPECT_EQ(overdraw_culling_enabled(c.adapter), c.on) << (c.value ? c.value : "unset");
    EXPECT_EQ(PartialPresentState::create(c.adapter).enabled, c.on) << (c.value ? c.value : "unset");
  }
  unsetenv("BRIX_OVERDRAW_CULLING");
  unsetenv("BRIX_PARTIAL_REDRAW");
}

TEST(DirectXRendererLifecycle, WithoutCompositionThePresentReachesTheWindowTarget) {
  testing::OffscreenRenderer r(32, 24, true);
  brix::Scene scene = testing::sample_scene(r);
  const std::vector<uint8_t> drawn = r.draw(scene);
  ASSERT_TRUE(r.renderer->present_swap_chain(scene, false).ok());
  EXPECT_EQ(r.target->pixels(), drawn);
}

}  // namespace
}  // namespace brix_windows
