#pragma once

namespace brix {

// Fonts and text shaping as the platform provides them.
class PlatformTextSystem {
 public:
  virtual ~PlatformTextSystem() = default;
};

// The text system of a headless platform: it holds no state.
class NoopTextSystem final : public PlatformTextSystem {};

}  // namespace brix
