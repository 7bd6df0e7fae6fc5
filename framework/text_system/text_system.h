#pragma once

#include <array>
#include <memory>
#include <string_view>

#include "framework/platform/platform_text_system.h"

namespace brix {

// Fonts and shaping for the App and every window, over the platform's text system.
class TextSystem {
 public:
  // Tried in this order when no font of a text's family has a glyph.
  static constexpr std::array<std::string_view, 10> kFallbackFontFamilies = {
      ".VeskMono",    ".VeskSans", "Helvetica", "Segoe UI",    "Ubuntu",
      "Adwaita Sans", "Cantarell", "Noto Sans", "DejaVu Sans", "Arial"};

  explicit TextSystem(std::shared_ptr<PlatformTextSystem> platform) : platform_(std::move(platform)) {}

  const std::shared_ptr<PlatformTextSystem>& platform() const { return platform_; }

 private:
  std::shared_ptr<PlatformTextSystem> platform_;
};

}  // namespace brix
