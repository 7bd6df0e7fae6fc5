#include "host/gpu/factory.h"

#include "host/gpu/device.h"

namespace host::gpu {

Status Adapter::get_desc(AdapterDesc& out) const {
  if (!succeeded(desc_.desc_status)) return desc_.desc_status;
  out = desc_;
  return Status::ok;
}

Status Adapter::driver_version(uint64_t& out) const {
  if (!desc_.driver_version) return Status::unsupported;
  out = *desc_.driver_version;
  return Status::ok;
}

Factory::Factory(FactoryOptions options) : poison_discarded_(options.poison_discarded_buffers) {
  if (options.adapters.empty()) options.adapters.push_back(software_adapter());
  for (AdapterDesc& desc : options.adapters) adapters_.push_back(std::make_shared<Adapter>(std::move(desc)));
}

Created<Adapter> Factory::enum_adapters(uint32_t index) const {
  if (index >= adapters_.size()) return {Status::not_found, nullptr};
  return {Status::ok, adapters_[index]};
}

Created<SwapChain> Factory::create_swap_chain_for_window(const std::shared_ptr<Device>& device,
                                                         std::shared_ptr<PresentTarget> window,
                                                         const SwapChainDesc& desc) {
  if (!window) return {Status::invalid_arg, nullptr};
  return create(device, std::move(window), desc);
}

Created<SwapChain> Factory::create_swap_chain_for_composition(const std::shared_ptr<Device>& device,
                                                              const SwapChainDesc& desc) {
  return create(device, nullptr, desc);
}

Created<SwapChain> Factory::create(const std::shared_ptr<Device>& device, std::shared_ptr<PresentTarget> window,
                                   const SwapChainDesc& desc) {
  if (!device) return {Status::invalid_arg, nullptr};
  if (device->removed_reason() != Status::ok) return {Status::device_removed, nullptr};
  const bool size_ok = desc.width >= 1 && desc.height >= 1 && desc.width <= max_texture_size &&
                       desc.height <= max_texture_size;
  if (!size_ok || desc.format != Format::bgra8_unorm || desc.buffer_count < 2 || desc.buffer_count > 16) {
    return {Status::invalid_call, nullptr};
  }
  return {Status::ok, std::make_shared<SwapChain>(device, desc, std::move(window), poison_discarded_)};
}

std::shared_ptr<Factory> create_factory(FactoryOptions options) { return std::make_shared<Factory>(std::move(options)); }

}  // namespace host::gpu
