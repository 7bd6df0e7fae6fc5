#include "kit/icon/icon_set.h"

#include <algorithm>

#include "kit/icon/embedded_icon_table.h"

namespace brix_kit {

std::span<const EmbeddedIcon> embedded_icons() { return kEmbeddedIcons; }

std::optional<std::string_view> icon_svg(std::string_view path) {
  auto found = std::lower_bound(kEmbeddedIcons.begin(), kEmbeddedIcons.end(), path,
                                [](const EmbeddedIcon& icon, std::string_view wanted) { return icon.path < wanted; });
  if (found == kEmbeddedIcons.end() || found->path != path) return std::nullopt;
  return found->svg;
}

}  // namespace brix_kit
