/*
 * Draws an embedded icon as a square Svg element, with theme values standing in for the size and
 * colour the caller left out.
 */
#include "kit/icon/icon.h"

#include <map>
#include <memory>
#include <vector>

#include "framework/app/app.h"
#include "kit/icon/icon_set.h"
#include "kit/theme/theme.h"

namespace brix_kit {

namespace {

// The document of each embedded icon as the Svg element takes it, made once per process and
// shared by every icon drawn.
std::shared_ptr<const std::vector<uint8_t>> icon_bytes(std::string_view path) {
  // Never freed, so it stays valid during shutdown. The keys are views of the embedded paths,
  // whose text has to live as long as the map.
  static const auto* const documents = [] {
    auto* made = new std::map<std::string_view, std::shared_ptr<const std::vector<uint8_t>>>();
    for (const EmbeddedIcon& icon : embedded_icons()) {
      made->emplace(icon.path, std::make_shared<const std::vector<uint8_t>>(icon.svg.begin(), icon.svg.end()));
    }
    return made;
  }();
  auto found = documents->find(path);
  return found == documents->end() ? nullptr : found->second;
}

}  // namespace

brix::Svg Icon::render(brix::App& app) && {
  const Theme& theme = Theme::global(app);
  brix::AbsoluteLength size =
      size_ ? brix::AbsoluteLength(*size_)
            : brix::AbsoluteLength::rems(small_ ? theme.small_icon_size_rems : theme.icon_size_rems);
  brix::Svg icon = brix::svg();
  icon.style().size = {brix::Length(size), brix::Length(size)};
  icon.style().flex_shrink = 0;
  // An unknown path gives null and adds no document, but size and colour are still set.
  if (std::shared_ptr<const std::vector<uint8_t>> bytes = icon_bytes(path_.view())) {
    icon = std::move(icon).bytes(path_, std::move(bytes));
  }
  icon = std::move(icon).color(color_.value_or(theme.colors.foreground));
  // An unturned icon gets no transformation at all.
  if (rotation_ != 0) icon = std::move(icon).with_transformation(brix::SvgTransformation::rotate(rotation_));
  return icon;
}

}  // namespace brix_kit
