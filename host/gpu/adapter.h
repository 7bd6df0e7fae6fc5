#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "host/gpu/descriptors.h"
#include "host/gpu/status.h"

// A graphics adapter as the device layer describes it, and how a device made on it behaves.
// The software adapter is the machine's; tests describe others to reach every path of
// adapter selection.
namespace host::gpu {

enum AdapterFlags : uint32_t { adapter_flag_none = 0, adapter_flag_remote = 1, adapter_flag_software = 2 };

struct AdapterDesc {
  // UTF-16, NUL-padded, as adapters report their names.
  std::array<char16_t, 128> description{};
  uint32_t vendor_id = 0;
  uint32_t device_id = 0;
  uint32_t subsys_id = 0;
  uint32_t revision = 0;
  uint64_t dedicated_video_memory = 0;
  uint64_t dedicated_system_memory = 0;
  uint64_t shared_system_memory = 0;
  uint32_t flags = adapter_flag_none;

  // The user-mode driver version; absent makes the driver-version query fail.
  std::optional<uint64_t> driver_version;
  // Failure of the description query itself.
  Status desc_status = Status::ok;
  // How device creation on this adapter ends, the best feature level it offers, and what the
  // feature query answers.
  Status create_status = Status::ok;
  FeatureLevel max_feature_level = FeatureLevel::level_11_1;
  Status feature_check_status = Status::ok;
  bool structured_buffers = true;
};

// Fills the description from ASCII/UTF-8 text without surrogates, NUL-padded.
void set_adapter_description(AdapterDesc& desc, std::string_view name);

// The machine's adapter: this layer's software rasteriser.
AdapterDesc software_adapter();

}  // namespace host::gpu
