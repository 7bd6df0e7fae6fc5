/*
 * Offers the embedded icons through the asset source interface, searching the built-in list on
 * each request.
 */
#include "kit/icon/icon_assets.h"

#include <string_view>

#include "kit/icon/icon_set.h"

namespace brix_kit {
namespace {

class EmbeddedIconSource final : public brix::AssetSource {
 public:
  base::Result<std::optional<std::vector<uint8_t>>> load(std::string_view path) override {
    for (const EmbeddedIcon& icon : embedded_icons()) {
      if (icon.path == path)
        return std::optional<std::vector<uint8_t>>(std::in_place, icon.svg.begin(), icon.svg.end());
    }
    // An unknown path is a successful answer without a value, not an error.
    return std::nullopt;
  }

  // "icons" and "icons/" name the same folder; the empty path names every icon.
  base::Result<std::vector<brix::SharedString>> list(std::string_view path) override {
    std::string folder(path);
    // The closing slash makes the match end at a folder: "icons" can't match "icons-old/a.svg". An
    // empty path stays empty and so is a prefix of everything.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    std::vector<brix::SharedString> paths;
    for (const EmbeddedIcon& icon : embedded_icons()) {
      if (icon.path.substr(0, folder.size()) == folder) paths.emplace_back(icon.path);
    }
    return paths;
  }
};

}  // namespace

std::shared_ptr<brix::AssetSource> icon_assets() { return std::make_shared<EmbeddedIconSource>(); }

}  // namespace brix_kit
