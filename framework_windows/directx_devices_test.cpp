#include "framework_windows/directx_devices.h"

#include <cmath>

#include <gtest/gtest.h>

#include "framework/testing/log_capture.h"
#include "host/gpu/device.h"
#include "host/gpu/factory.h"

namespace brix_windows {
namespace {

host::gpu::AdapterDesc adapter(const char* name, uint32_t vendor = 0x10DE) {
  host::gpu::AdapterDesc desc;
  host::gpu::set_adapter_description(desc, name);
  desc.vendor_id = vendor;
  desc.driver_version = (uint64_t{31} << 48) | (uint64_t{0} << 32) | (uint64_t{15} << 16) | 4601;
  return desc;
}

std::vector<std::string> messages(std::vector<brix::testing::LogCapture::Line> lines, base::log::Level level) {
  std::vector<std::string> out;
  for (const auto& line : lines) {
    if (line.level == level && line.target == "brix_windows::directx_devices") out.push_back(line.message);
  }
  return out;
}

TEST(DirectXDevicesTest, RefusedAdaptersAreLoggedAndTheNextOneIsUsed) {
  auto& log = brix::testing::LogCapture::installed();
  log.take();
  host::gpu::FactoryOptions options;
  options.adapters.push_back(adapter("Broken"));
  options.adapters.back().create_status = host::gpu::Status::fail;
  options.adapters.push_back(adapter("Old"));
  options.adapters.back().structured_buffers = false;
  options.adapters.push_back(adapter("Modest"));
  options.adapters.back().max_feature_level = host::gpu::FeatureLevel::level_10_1;
  auto devices = DirectXDevices::create_with(host::gpu::create_factory(options));
  ASSERT_TRUE(devices.ok()) << devices.error().to_string();
  EXPECT_TRUE(devices.value().device);
  host::gpu::AdapterDesc desc;
  devices.value().adapter->get_desc(desc);
  EXPECT_EQ(adapter_name(desc.description), "Modest");
  auto lines = log.take();
  EXPECT_EQ(messages(lines, base::log::Level::Info),
            (std::vector<std::string>{"Using GPU: Broken", "Using GPU: Old", "Using GPU: Modest",
                                      "Created the software graphics device with feature level 10.1."}));
  auto errors = messages(lines, base::log::Level::Error);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[1], "Required feature StructuredBuffer is not supported by GPU/driver");
}

TEST(DirectXDevicesTest, WithoutAUsableAdapterTheEnumerationErrorIsReturned) {
  auto& log = brix::testing::LogCapture::installed();
  log.take();
  host::gpu::FactoryOptions options;
  options.adapters.push_back(adapter("Old"));
  options.adapters.back().structured_buffers = false;
  options.adapters.push_back(adapter("Unchecked"));
  options.adapters.back().feature_check_status = host::gpu::Status::fail;
  auto devices = DirectXDevices::create_with(host::gpu::create_factory(options));
  ASSERT_FALSE(devices.ok());
  EXPECT_EQ(devices.error().outermost(), "Getting DXGI adapter");
  EXPECT_EQ(devices.error().chain()[1], host::gpu::status_error(host::gpu::Status::not_found).to_string());
  auto errors = messages(log.take(), base::log::Level::Error);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[1].rfind("Checking GPU device feature support: ", 0), 0u) << errors[1];
}

TEST(DirectXDevicesTest, TheMachinesAdapterIsTheSoftwareRasterizer) {
  auto devices = DirectXDevices::create();
  ASSERT_TRUE(devices.ok());
  auto renderer = DirectXRendererDevices::create(devices.value(), false);
  ASSERT_TRUE(renderer.ok());
  EXPECT_TRUE(renderer.value().dxgi_device);
  EXPECT_FALSE(DirectXRendererDevices::create(devices.value(), true).value().dxgi_device);
  auto info = gpu_driver_info(&renderer.value());
  ASSERT_TRUE(info.ok());
  EXPECT_EQ(info.value().device_name, "Kivora Software Rasterizer");
  EXPECT_TRUE(info.value().is_software_adapter);
  EXPECT_EQ(gpu_driver_info(nullptr).error().to_string(), "devices missing");
}

TEST(DirectXDevicesTest, GpuInfoNamesVendorsAndDriverVersions) {
  auto& log = brix::testing::LogCapture::installed();
  struct Case {
    uint32_t vendor;
    bool has_driver;
    const char* vendor_name;
    const char* driver;
  } cases[] = {
      {0x10DE, true, "NVIDIA Corporation", "31.0.15.4601"},
      {0x1002, true, "AMD Corporation", "31.0.15.4601"},
      {0x8086, true, "Intel Corporation", "31.0.15.4601"},
      {0x5143, false, "Unknown Vendor (ID: 0x5143)", "Unknown Driver"},
  };
  for (const Case& c : cases) {
    host::gpu::FactoryOptions options;
    options.adapters.push_back(adapter("Card", c.vendor));
    if (!c.has_driver) options.adapters.back().driver_version.reset();
    auto devices = DirectXDevices::create_with(host::gpu::create_factory(options));
    ASSERT_TRUE(devices.ok());
    auto renderer = DirectXRendererDevices::create(devices.value(), false).value();
    log.take();
    auto info = gpu_driver_info(&renderer);
    ASSERT_TRUE(info.ok());
    EXPECT_EQ(info.value().vendor_name, c.vendor_name);
    EXPECT_EQ(info.value().driver_version, c.driver);
    EXPECT_FALSE(info.value().is_software_adapter);
    auto errors = messages(log.take(), base::log::Level::Error);
    EXPECT_EQ(errors.size(), c.has_driver ? 0u : 1u);
    if (!c.has_driver) {
      EXPECT_EQ(errors[0].rfind("Failed to get gpu driver info: ", 0), 0u);
    }
  }
}

TEST(DirectXDevicesTest, AdapterNamesLoseTheirNulsAndKeepTheirCharacters) {
  std::array<char16_t, 128> d{};
  const char16_t text[] = {0, u'G', u'P', u'U', u' ', 0x00E9, 0xD83D, 0xDE00, u' ', 0xDC00, 0};
  std::copy(std::begin(text), std::end(text), d.begin());
  EXPECT_EQ(adapter_name(d), "GPU \u00e9\U0001F600 \uFFFD");
}

TEST(DirectXDevicesTest, TheDisplayGammaChoosesTheRatioRow) {
  const float scale[4] = {4.031434f, 4.0156865f, 4.031434f, 4.0156865f};
  const struct {
    float gamma;
    float row[4];
  } cases[] = {
      {1.8f, {0.036725f, -0.222775f, 0.3661f, -0.08085f}},  {0.9f, {0, 0, 0, 0}},
      {2.5f, {0.050775f, -0.3466f, 0.496275f, -0.087525f}}, {NAN, {0, 0, 0, 0}},
      {1.25f, {0.013575f, -0.070525f, 0.15755f, -0.0469f}},  // 12.5 rounds away from zero
  };
  for (const auto& c : cases) {
    TextRenderingParams p = text_rendering_params_for(c.gamma, 1, 0.5f, true);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(p.gamma_ratios[i], c.row[i] * scale[i]) << c.gamma << " " << i;
    EXPECT_EQ(p.subpixel_enhanced_contrast, 0.5f);
    EXPECT_TRUE(p.is_bgr);
  }
  EXPECT_EQ(&text_rendering_params(), &text_rendering_params());
}

}  // namespace
}  // namespace brix_windows
