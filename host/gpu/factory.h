#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "host/gpu/adapter.h"
#include "host/gpu/present_target.h"
#include "host/gpu/status.h"
#include "host/gpu/swap_chain.h"

// The factory: enumerates the adapters devices are made on and makes swap chains.
namespace host::gpu {

class Device;

// One adapter of the factory's list.
class Adapter {
 public:
  explicit Adapter(AdapterDesc desc) : desc_(std::move(desc)) {}
  // The description; fails as the adapter is described to fail.
  Status get_desc(AdapterDesc& out) const;
  // The user-mode driver version; unsupported when the adapter has none.
  Status driver_version(uint64_t& out) const;
  // What device creation uses.
  const AdapterDesc& desc() const { return desc_; }

 private:
  AdapterDesc desc_;
};

struct FactoryOptions {
  // The adapters in enumeration order; the machine's software adapter when empty.
  std::vector<AdapterDesc> adapters;
  // Whether discarding presents fill the back buffer with poisoned_texel, so that drawing
  // which relies on a back buffer's old contents shows at once. On in builds with checks.
#ifdef NDEBUG
  bool poison_discarded_buffers = false;
#else
  bool poison_discarded_buffers = true;
#endif
};

class Factory {
 public:
  explicit Factory(FactoryOptions options);

  // The adapter at `index`; not_found past the last one.
  Created<Adapter> enum_adapters(uint32_t index) const;

  // A swap chain that presents into a window target. invalid_call for a size outside
  // 1..16384, a format other than BGRA8, or a buffer count outside 2..16.
  Created<SwapChain> create_swap_chain_for_window(const std::shared_ptr<Device>& device,
                                                  std::shared_ptr<PresentTarget> window, const SwapChainDesc& desc);
  // A swap chain whose presents become the content of the composition visuals showing it.
  Created<SwapChain> create_swap_chain_for_composition(const std::shared_ptr<Device>& device,
                                                       const SwapChainDesc& desc);

 private:
  Created<SwapChain> create(const std::shared_ptr<Device>& device, std::shared_ptr<PresentTarget> window,
                            const SwapChainDesc& desc);

  std::vector<std::shared_ptr<Adapter>> adapters_;
  bool poison_discarded_;
};

// A factory over FactoryOptions' adapters.
std::shared_ptr<Factory> create_factory(FactoryOptions options = {});

}  // namespace host::gpu
