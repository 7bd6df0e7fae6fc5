#include "host/gpu/adapter.h"

namespace host::gpu {

void set_adapter_description(AdapterDesc& desc, std::string_view name) {
  desc.description.fill(u'\0');
  size_t out = 0;
  for (size_t i = 0; i < name.size() && out < desc.description.size(); ++i) {
    desc.description[out++] = static_cast<char16_t>(static_cast<unsigned char>(name[i]));
  }
}

AdapterDesc software_adapter() {
  AdapterDesc desc;
  set_adapter_description(desc, "Kivora Software Rasterizer");
  desc.flags = adapter_flag_software;
  desc.driver_version = (uint64_t{1} << 48) | (uint64_t{0} << 32) | (uint64_t{0} << 16) | 0;
  return desc;
}

}  // namespace host::gpu
