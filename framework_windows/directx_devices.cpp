#include "framework_windows/directx_devices.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/log.h"
#include "base/numeric.h"
#include "framework_windows/log_targets.h"
#include "framework_windows/shaders/program_ids.h"
#include "host/gpu/device.h"
#include "host/gpu/factory.h"

namespace brix_windows {
namespace {

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(char(c));
  } else if (c < 0x800) {
    out.push_back(char(0xC0 | (c >> 6)));
    out.push_back(char(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(char(0xE0 | (c >> 12)));
    out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(char(0x80 | (c & 0x3F)));
  } else {
    out.push_back(char(0xF0 | (c >> 18)));
    out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(char(0x80 | (c & 0x3F)));
  }
}

// The device is the host layer's software rasteriser: the line names it, and the feature
// level it offers, as what it is.
const char* feature_level_text(host::gpu::FeatureLevel level) {
  switch (level) {
    case host::gpu::FeatureLevel::level_11_1:
      return "Created the software graphics device with feature level 11.1.";
    case host::gpu::FeatureLevel::level_11_0:
      return "Created the software graphics device with feature level 11.0.";
    case host::gpu::FeatureLevel::level_10_1:
      return "Created the software graphics device with feature level 10.1.";
  }
  return "Created the software graphics device with an unknown feature level.";
}

// Device creation and the structured-buffer check on one adapter.
base::Result<host::gpu::CreatedDevice> create_on(const host::gpu::Adapter& adapter) {
  const host::gpu::FeatureLevel levels[] = {host::gpu::FeatureLevel::level_11_1, host::gpu::FeatureLevel::level_11_0,
                                            host::gpu::FeatureLevel::level_10_1};
  host::gpu::CreatedDevice created = host::gpu::create_device(adapter.desc(), levels, {shaders::renderer_programs()});
  if (!host::gpu::succeeded(created.status) || !created.device) return host::gpu::status_error(created.status);
  bool structured = false;
  const host::gpu::Status checked = created.device->check_structured_buffers(structured);
  if (!host::gpu::succeeded(checked)) {
    return host::gpu::status_error(checked).context("Checking GPU device feature support");
  }
  // The vertex programs read every instance from a structured buffer.
  if (!structured) return base::Error("Required feature StructuredBuffer is not supported by GPU/driver");
  return created;
}

// The gamma-ratio rows for display gammas 1.0 to 2.2 in steps of 0.1.
constexpr float gamma_ratio_rows[13][4] = {
    {0, 0, 0, 0},
    {0.00415f, -0.020175f, 0.055675f, -0.018775f},
    {0.00875f, -0.044f, 0.108125f, -0.03425f},
    {0.013575f, -0.070525f, 0.15755f, -0.0469f},
    {0.018475f, -0.099075f, 0.204175f, -0.057175f},
    {0.023325f, -0.129025f, 0.24815f, -0.0654f},
    {0.028025f, -0.159875f, 0.2897f, -0.071925f},
    {0.0325f, -0.191225f, 0.328975f, -0.077f},
    {0.036725f, -0.222775f, 0.3661f, -0.08085f},
    {0.040675f, -0.25425f, 0.401275f, -0.083675f},
    {0.044325f, -0.2855f, 0.434625f, -0.08565f},
    {0.0477f, -0.3163f, 0.46625f, -0.0869f},
    {0.050775f, -0.3466f, 0.496275f, -0.087525f},
};

// 65536 / 65025 x 4 and 256 / 255 x 4.
constexpr float gamma_ratio_scale[4] = {4.031434f, 4.0156865f, 4.031434f, 4.0156865f};

}  // namespace

std::string adapter_name(const std::array<char16_t, 128>& description) {
  std::string out;
  for (size_t i = 0; i < description.size(); ++i) {
    const char16_t unit = description[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < description.size() && description[i + 1] >= 0xDC00 &&
        description[i + 1] <= 0xDFFF) {
      append_utf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(description[i + 1]) - 0xDC00));
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      append_utf8(out, 0xFFFD);
    } else {
      append_utf8(out, unit);
    }
  }
  const size_t first = out.find_first_not_of('\0');
  if (first == std::string::npos) return {};
  return out.substr(first, out.find_last_not_of('\0') - first + 1);
}

base::Result<DirectXDevices> DirectXDevices::create() { return create_with(host::gpu::create_factory()); }

base::Result<DirectXDevices> DirectXDevices::create_with(std::shared_ptr<host::gpu::Factory> factory) {
  if (!factory) return base::Error("the system returned no factory").context("Creating DXGI factory");
  host::gpu::Created<host::gpu::Adapter> adapter = factory->enum_adapters(0);
  for (uint32_t index = 1;; ++index) {
    if (!host::gpu::succeeded(adapter.status) || !adapter.object) {
      return host::gpu::status_error(adapter.status).context("Getting DXGI adapter");
    }
    host::gpu::AdapterDesc desc;
    if (host::gpu::succeeded(adapter.object->get_desc(desc))) {
      LOG_INFO(kDevicesLog, "Using GPU: {}", adapter_name(desc.description));
    }
    base::Result<host::gpu::CreatedDevice> created = create_on(*adapter.object);
    if (created.ok()) {
      LOG_INFO(kDevicesLog, "{}", feature_level_text(created.value().feature_level));
      return DirectXDevices{std::move(adapter.object), factory, created.value().device, created.value().context};
    }
    LOG_ERROR(kDevicesLog, "{}", created.error().to_string());
    adapter = factory->enum_adapters(index);
  }
}

base::Result<DirectXRendererDevices> DirectXRendererDevices::create(const DirectXDevices& devices,
                                                                    bool composition_disabled) {
  DirectXRendererDevices out;
  if (!composition_disabled) out.dxgi_device = devices.device;
  out.annotation = devices.device_context->annotation();
  out.device_context1 = devices.device_context->extended();
  out.adapter = devices.adapter;
  out.dxgi_factory = devices.dxgi_factory;
  out.device = devices.device;
  out.device_context = devices.device_context;
  return out;
}

base::Result<GpuDescription> gpu_driver_info(const DirectXRendererDevices* devices) {
  if (devices == nullptr || !devices->adapter) return base::Error("devices missing");
  host::gpu::AdapterDesc desc;
  const host::gpu::Status described = devices->adapter->get_desc(desc);
  if (!host::gpu::succeeded(described)) return host::gpu::status_error(described);
  GpuDescription info;
  info.device_name = adapter_name(desc.description);
  switch (desc.vendor_id) {
    case 0x1002:
      info.vendor_name = "AMD Corporation";
      break;
    case 0x10DE:
      info.vendor_name = "NVIDIA Corporation";
      break;
    case 0x8086:
      info.vendor_name = "Intel Corporation";
      break;
    default:
      info.vendor_name = fmt::format("Unknown Vendor (ID: 0x{:X})", desc.vendor_id);
  }
  uint64_t version = 0;
  const host::gpu::Status versioned = devices->adapter->driver_version(version);
  if (host::gpu::succeeded(versioned)) {
    info.driver_version =
        fmt::format("{}.{}.{}.{}", version >> 48, (version >> 32) & 0xFFFF, (version >> 16) & 0xFFFF, version & 0xFFFF);
  } else {
    LOG_ERROR(kDevicesLog, "{}",
              host::gpu::status_error(versioned).context("Failed to get gpu driver info").to_string());
    info.driver_version = "Unknown Driver";
  }
  info.is_software_adapter =
      (desc.flags & host::gpu::adapter_flag_software) != 0 || (desc.vendor_id == 0x1414 && desc.device_id == 0x8C);
  return info;
}

TextRenderingParams text_rendering_params_for(float gamma, float grayscale_enhanced_contrast,
                                              float subpixel_enhanced_contrast, bool is_bgr) {
  const uint32_t index = std::clamp(base::saturating_cast<uint32_t>(std::round(gamma * 10.0f)), 10u, 22u);
  TextRenderingParams params;
  for (int i = 0; i < 4; ++i) params.gamma_ratios[i] = gamma_ratio_rows[index - 10][i] * gamma_ratio_scale[i];
  params.grayscale_enhanced_contrast = grayscale_enhanced_contrast;
  params.subpixel_enhanced_contrast = subpixel_enhanced_contrast;
  params.is_bgr = is_bgr;
  return params;
}

const TextRenderingParams& text_rendering_params() {
  // The display's text settings as the system's text layer gives them here: gamma 1.8, both
  // contrasts 1, red-green-blue subpixels.
  static const TextRenderingParams params = text_rendering_params_for(1.8f, 1.0f, 1.0f, false);
  return params;
}

}  // namespace brix_windows
