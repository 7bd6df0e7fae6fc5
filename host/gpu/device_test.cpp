#include "host/gpu/device.h"

#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "host/gpu/testing/test_device.h"

namespace host::gpu {
namespace {

using testing::made;
using testing::test_programs;

constexpr FeatureLevel all_levels[] = {FeatureLevel::level_11_1, FeatureLevel::level_11_0, FeatureLevel::level_10_1};

std::shared_ptr<Device> new_device() {
  auto created = create_device(software_adapter(), all_levels, {test_programs(), 1});
  EXPECT_EQ(created.status, Status::ok);
  return created.device;
}

constexpr TextureDesc canvas{64, 32, Format::bgra8_unorm, Usage::default_usage, bind_render_target | bind_shader_resource};
constexpr BufferDesc instances{160 * 64, Usage::dynamic, bind_shader_resource, cpu_access_write, true, 160};

TEST(GpuDeviceTest, CreatesOnTheFirstFeatureLevelTheAdapterOffers) {
  AdapterDesc adapter = software_adapter();
  EXPECT_EQ(create_device(adapter, all_levels, {}).feature_level, FeatureLevel::level_11_1);
  adapter.max_feature_level = FeatureLevel::level_10_1;
  auto created = create_device(adapter, all_levels, {});
  EXPECT_EQ(created.status, Status::ok);
  EXPECT_EQ(created.feature_level, FeatureLevel::level_10_1);
  EXPECT_EQ(created.device->feature_level(), FeatureLevel::level_10_1);
  EXPECT_EQ(created.context, created.device->immediate_context());
  const FeatureLevel only_11[] = {FeatureLevel::level_11_0};
  EXPECT_EQ(create_device(adapter, only_11, {}).status, Status::unsupported);
  adapter.create_status = Status::device_hung;
  auto failed = create_device(adapter, all_levels, {});
  EXPECT_EQ(failed.status, Status::device_hung);
  EXPECT_FALSE(failed.device);
}

TEST(GpuDeviceTest, StructuredBufferSupportIsTheAdapters) {
  AdapterDesc adapter = software_adapter();
  bool supported = false;
  EXPECT_EQ(create_device(adapter, all_levels, {}).device->check_structured_buffers(supported), Status::ok);
  EXPECT_TRUE(supported);
  adapter.structured_buffers = false;
  EXPECT_EQ(create_device(adapter, all_levels, {}).device->check_structured_buffers(supported), Status::ok);
  EXPECT_FALSE(supported);
  adapter.feature_check_status = Status::fail;
  EXPECT_EQ(create_device(adapter, all_levels, {}).device->check_structured_buffers(supported), Status::fail);
}

TEST(GpuDeviceTest, SoftwareAdapterDescribesItself) {
  AdapterDesc adapter = software_adapter();
  EXPECT_EQ(adapter.flags & adapter_flag_software, adapter_flag_software);
  EXPECT_EQ(adapter.description[0], u'K');
  EXPECT_EQ(adapter.description[127], u'\0');
  EXPECT_TRUE(adapter.driver_version.has_value());
}

TEST(GpuDeviceTest, ChecksTheDescriptionsOfWhatItCreates) {
  auto device = new_device();
  struct TextureCase {
    const char* name;
    TextureDesc desc;
    Status expected;
  };
  const TextureCase textures[] = {
      {"canvas", canvas, Status::ok},
      {"one pixel", {1, 1, Format::r8_unorm, Usage::default_usage, bind_shader_resource}, Status::ok},
      {"largest", {16384, 1, Format::bgra8_unorm, Usage::default_usage, bind_render_target}, Status::ok},
      {"too wide", {16385, 1, Format::bgra8_unorm, Usage::default_usage, bind_render_target}, Status::invalid_arg},
      {"empty", {0, 4, Format::bgra8_unorm, Usage::default_usage, bind_render_target}, Status::invalid_arg},
      {"depth", {8, 8, Format::d32_float, Usage::default_usage, bind_depth_stencil}, Status::ok},
      {"depth as target", {8, 8, Format::d32_float, Usage::default_usage, bind_render_target}, Status::invalid_arg},
      {"immutable without data", {8, 8, Format::rgba32_float, Usage::immutable, bind_shader_resource}, Status::invalid_arg},
      {"dynamic texture", {8, 8, Format::bgra8_unorm, Usage::dynamic, bind_shader_resource, cpu_access_write},
       Status::invalid_arg},
  };
  for (const auto& c : textures) EXPECT_EQ(device->create_texture(c.desc, nullptr).status, c.expected) << c.name;

  struct BufferCase {
    const char* name;
    BufferDesc desc;
    Status expected;
  };
  const BufferCase buffers[] = {
      {"instances", instances, Status::ok},
      {"global params", {48, Usage::dynamic, bind_constant_buffer, cpu_access_write}, Status::ok},
      {"constant not a multiple of 16", {20, Usage::dynamic, bind_constant_buffer, cpu_access_write}, Status::invalid_arg},
      {"stride does not divide", {100, Usage::dynamic, bind_shader_resource, cpu_access_write, true, 40}, Status::invalid_arg},
      {"dynamic without cpu write", {160, Usage::dynamic, bind_shader_resource, cpu_access_none, true, 160},
       Status::invalid_arg},
      {"empty", {0, Usage::dynamic, bind_constant_buffer, cpu_access_write}, Status::invalid_arg},
  };
  for (const auto& c : buffers) EXPECT_EQ(device->create_buffer(c.desc, nullptr).status, c.expected) << c.name;

  float clip_shape[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  InitialData rows{clip_shape, 48};
  auto shapes = made(device->create_texture({3, 1, Format::rgba32_float, Usage::immutable, bind_shader_resource}, &rows));
  EXPECT_EQ(device->immediate_context()->read_texture(*shapes).size(), 48u);
  EXPECT_EQ(device->create_render_target_view(shapes).status, Status::invalid_arg);
  EXPECT_EQ(device->create_vertex_shader(999).status, Status::invalid_arg);
  EXPECT_EQ(device->create_pixel_shader(testing::interpolated_color).status, Status::ok);
}

// Every create call, for the table of injected failures.
struct CreateCall {
  Call call;
  std::function<Status(Device&, bool& got_object)> run;
};

template <class T>
Status outcome(Created<T> created, bool& got_object) {
  got_object = created.object != nullptr;
  return created.status;
}

std::vector<CreateCall> create_calls(Device& device) {
  auto texture = made(device.create_texture(canvas, nullptr));
  auto buffer = made(device.create_buffer(instances, nullptr));
  auto depth = made(device.create_texture({4, 4, Format::d32_float, Usage::default_usage, bind_depth_stencil}, nullptr));
  return {
      {Call::create_texture, [](Device& d, bool& o) { return outcome(d.create_texture(canvas, nullptr), o); }},
      {Call::create_buffer, [](Device& d, bool& o) { return outcome(d.create_buffer(instances, nullptr), o); }},
      {Call::create_shader_resource_view,
       [texture](Device& d, bool& o) { return outcome(d.create_shader_resource_view(texture), o); }},
      {Call::create_shader_resource_view,
       [buffer](Device& d, bool& o) { return outcome(d.create_shader_resource_view(buffer), o); }},
      {Call::create_render_target_view,
       [texture](Device& d, bool& o) { return outcome(d.create_render_target_view(texture), o); }},
      {Call::create_depth_stencil_view,
       [depth](Device& d, bool& o) { return outcome(d.create_depth_stencil_view(depth), o); }},
      {Call::create_sampler_state, [](Device& d, bool& o) { return outcome(d.create_sampler_state({}), o); }},
      {Call::create_blend_state, [](Device& d, bool& o) { return outcome(d.create_blend_state({}), o); }},
      {Call::create_depth_stencil_state, [](Device& d, bool& o) { return outcome(d.create_depth_stencil_state({}), o); }},
      {Call::create_rasterizer_state, [](Device& d, bool& o) { return outcome(d.create_rasterizer_state({}), o); }},
      {Call::create_vertex_shader,
       [](Device& d, bool& o) { return outcome(d.create_vertex_shader(testing::strip_vertices), o); }},
      {Call::create_pixel_shader,
       [](Device& d, bool& o) { return outcome(d.create_pixel_shader(testing::interpolated_color), o); }},
  };
}

TEST(GpuFaultInjectionTest, EveryCreateCanFailOrReturnNothing) {
  auto device = new_device();
  TestControl& control = device->test_control();
  for (const CreateCall& c : create_calls(*device)) {
    bool got = false;
    control.inject(c.call, {Status::out_of_memory});
    EXPECT_EQ(c.run(*device, got), Status::out_of_memory) << call_name(c.call);
    EXPECT_FALSE(got);
    control.inject(c.call, {Status::ok, true});
    EXPECT_EQ(c.run(*device, got), Status::ok) << call_name(c.call);
    EXPECT_FALSE(got) << call_name(c.call);
    EXPECT_EQ(c.run(*device, got), Status::ok) << call_name(c.call);
    EXPECT_TRUE(got) << call_name(c.call) << ": a fault is used up";
  }
}

TEST(GpuFaultInjectionTest, FaultsSkipCallsAndRepeat) {
  auto device = new_device();
  device->test_control().inject(Call::create_buffer, {Status::fail, false, 2, 2});
  std::vector<Status> seen;
  for (int i = 0; i < 5; ++i) seen.push_back(device->create_buffer(instances, nullptr).status);
  EXPECT_EQ(seen, (std::vector<Status>{Status::ok, Status::ok, Status::fail, Status::fail, Status::ok}));
  device->test_control().inject(Call::create_buffer, {Status::fail});
  device->test_control().clear_faults();
  EXPECT_EQ(device->create_buffer(instances, nullptr).status, Status::ok);
}

TEST(GpuFaultInjectionTest, MapCanFailAndOnlyDynamicBuffersMap) {
  auto device = new_device();
  auto context = device->immediate_context();
  auto buffer = made(device->create_buffer(instances, nullptr));
  Mapped mapped = context->map_write_discard(*buffer);
  ASSERT_EQ(mapped.status, Status::ok);
  static_cast<uint8_t*>(mapped.data)[0] = 7;
  context->unmap(*buffer);
  device->test_control().inject(Call::map, {Status::invalid_call});
  mapped = context->map_write_discard(*buffer);
  EXPECT_EQ(mapped.status, Status::invalid_call);
  EXPECT_EQ(mapped.data, nullptr);
  EXPECT_EQ(context->map_write_discard(*buffer).status, Status::ok);
  float zero[4] = {};
  InitialData data{zero, 0};
  auto fixed = made(device->create_buffer({16, Usage::immutable, bind_constant_buffer}, &data));
  EXPECT_EQ(context->map_write_discard(*fixed).status, Status::invalid_arg);
}

TEST(GpuFaultInjectionTest, RemovedDeviceFailsCreatesAndMapsAndKeepsTheFirstReason) {
  auto device = new_device();
  auto buffer = made(device->create_buffer(instances, nullptr));
  EXPECT_EQ(device->removed_reason(), Status::ok);
  std::thread remover([&] { device->test_control().remove_device(Status::device_reset); });
  remover.join();
  device->test_control().remove_device(Status::device_hung);
  EXPECT_EQ(device->removed_reason(), Status::device_reset);
  for (const CreateCall& c : create_calls(*new_device())) {
    bool got = true;
    EXPECT_EQ(c.run(*device, got), Status::device_removed) << call_name(c.call);
    EXPECT_FALSE(got);
  }
  EXPECT_EQ(device->immediate_context()->map_write_discard(*buffer).status, Status::device_removed);
}

TEST(GpuFaultInjectionTest, RemovedReasonIsReadSafelyWhileAnotherThreadRemoves) {
  auto device = new_device();
  std::atomic<bool> seen_removed{false};
  std::thread reader([&] {
    while (device->removed_reason() == Status::ok) {
    }
    seen_removed = device->removed_reason() == Status::device_removed;
  });
  device->test_control().remove_device(Status::device_removed);
  reader.join();
  EXPECT_TRUE(seen_removed);
}

TEST(GpuFaultInjectionTest, RemovalCallsEachRegisteredListenerOnce) {
  auto device = new_device();
  int first = 0, second = 0, late = 0;
  device->register_device_removed([&] { ++first; });
  uint64_t cookie = device->register_device_removed([&] { ++second; });
  device->unregister_device_removed(cookie);
  device->test_control().remove_device(Status::device_hung);
  device->test_control().remove_device(Status::device_reset);
  device->register_device_removed([&] { ++late; });
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(late, 0);
}

TEST(GpuTestControlTest, AnnotationStatusAndOptionalInterfacesAreSettable) {
  auto device = new_device();
  auto& context = *device->immediate_context();
  ASSERT_NE(context.annotation(), nullptr);
  EXPECT_EQ(context.annotation()->get_status(), 0);
  device->test_control().set_annotation_status(1);
  EXPECT_EQ(context.annotation()->get_status(), 1);
  EXPECT_EQ(context.extended(), &context);
  device->test_control().set_context1_available(false);
  device->test_control().set_annotation_available(false);
  EXPECT_EQ(context.extended(), nullptr);
  EXPECT_EQ(context.annotation(), nullptr);
}

TEST(GpuTestControlTest, RecordsCallsWithTheirObjects) {
  auto device = new_device();
  TestControl& control = device->test_control();
  auto first = made(device->create_buffer(instances, nullptr));
  EXPECT_EQ(control.count(Call::create_buffer), 1u);
  EXPECT_TRUE(control.calls().empty());  // details only while recording
  control.set_recording(true);
  auto buffer = made(device->create_buffer(instances, nullptr));
  device->immediate_context()->map_write_discard(*buffer);
  device->immediate_context()->annotation()->begin_event(u"opaque quads (3)");
  device->immediate_context()->annotation()->end_event();
  control.inject(Call::create_texture, {Status::fail});
  EXPECT_EQ(device->create_texture(canvas, nullptr).status, Status::fail);
  std::vector<LoggedCall> expected{
      {Call::create_buffer, buffer->id(), "10240 bytes, stride 160"},
      {Call::map, buffer->id(), "status 0x00000000"},
      {Call::begin_event, 0, "opaque quads (3)"},
      {Call::end_event, 0, ""},
      {Call::create_texture, 0, "fault 0x80004005"},
  };
  EXPECT_EQ(control.calls(), expected);
  EXPECT_EQ(control.count(Call::create_buffer), 2u);
  control.clear_calls();
  EXPECT_EQ(control.count(Call::create_buffer), 0u);
}

TEST(GpuStatusTest, ErrorsCarryTheSystemTextAndCode) {
  EXPECT_EQ(status_text(Status::fail), "Unspecified error");
  EXPECT_EQ(status_text(Status::invalid_arg), "The parameter is incorrect.");
  EXPECT_EQ(status_text(static_cast<Status>(0x80001234)), "Unknown error 0x80001234");
  base::Error error = status_error(Status::device_removed);
  EXPECT_EQ(error.to_string(),
            "The GPU device instance has been suspended. Use GetDeviceRemovedReason to determine the appropriate "
            "action. (0x887A0005)");
  ASSERT_NE(error.kind<Status>(), nullptr);
  EXPECT_EQ(*error.kind<Status>(), Status::device_removed);
  EXPECT_TRUE(succeeded(Status::ok));
  EXPECT_FALSE(succeeded(Status::not_found));
}

}  // namespace
}  // namespace host::gpu
