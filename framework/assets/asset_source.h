#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "framework/support/shared_string.h"

namespace brix {

// Where the program's own assets (icons, fonts, images) come from.
class AssetSource {
 public:
  virtual ~AssetSource() = default;
  // The asset's bytes, or nothing when there is no asset under the path.
  virtual base::Result<std::optional<std::vector<uint8_t>>> load(std::string_view path) = 0;
  // The paths of the assets under a folder path.
  virtual base::Result<std::vector<SharedString>> list(std::string_view path) = 0;
};

// The source the App starts with: it holds no asset.
class NoAssetSource final : public AssetSource {
 public:
  base::Result<std::optional<std::vector<uint8_t>>> load(std::string_view) override { return std::nullopt; }
  base::Result<std::vector<SharedString>> list(std::string_view) override { return std::vector<SharedString>{}; }
};

}  // namespace brix
