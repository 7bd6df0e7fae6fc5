#include "kit/icon/icon.h"

#include <cmath>

#include "base/log.h"
#include "framework/app/app.h"
#include "framework/style/style.h"
#include "framework/window/window.h"
#include "kit/icon/icon_set.h"
#include "kit/theme/theme.h"

namespace brix_kit {

namespace {

// Turns by `radians` about the centre of the device-pixel box.
brix::TransformationMatrix rotation_about(brix::Bounds<brix::Pixels> bounds, float scale, float radians) {
  brix::TransformationMatrix matrix;
  if (radians == 0) return matrix;
  float c = std::cos(radians);
  float s = std::sin(radians);
  float cx = (bounds.origin.x.value + bounds.size.width.value / 2) * scale;
  float cy = (bounds.origin.y.value + bounds.size.height.value / 2) * scale;
  matrix.rotation_scale[0][0] = c;
  matrix.rotation_scale[0][1] = -s;
  matrix.rotation_scale[1][0] = s;
  matrix.rotation_scale[1][1] = c;
  matrix.translation[0] = cx - (c * cx - s * cy);
  matrix.translation[1] = cy - (s * cx + c * cy);
  return matrix;
}

}  // namespace

std::pair<brix::LayoutId, std::monostate> IconElement::request_layout(const std::optional<brix::GlobalElementId>&,
                                                                      brix::ElementWindow& window, brix::App&) {
  brix::Style style;
  style.size = {brix::Length(size_), brix::Length(size_)};
  style.flex_shrink = 0;
  return {window.request_layout(style, {}), {}};
}

void IconElement::paint(const std::optional<brix::GlobalElementId>&, brix::Bounds<brix::Pixels> bounds, std::monostate&,
                        std::monostate&, brix::ElementWindow& window, brix::App& app) {
  // Sprites are the real window's to paint; a stand-in window of a test has none.
  auto* painting = dynamic_cast<brix::Window*>(&window);
  if (painting == nullptr) return;
  std::optional<std::string_view> svg = icon_svg(path_.view());
  if (!svg) return;
  auto bytes = std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(svg->data()), svg->size());
  brix::Hsla color = color_ ? *color_ : painting->text_style()->color;
  base::Result<void> painted =
      painting->paint_svg(bounds, path_, bytes, rotation_about(bounds, window.scale_factor(), rotation_), color, app);
  if (!painted) LOG_WARN("brix_kit::icon", "paint {}: {}", path_.view(), painted.error().to_string());
}

IconElement Icon::render(brix::App& app) && {
  const Theme& theme = Theme::global(app);
  brix::AbsoluteLength size =
      size_ ? brix::AbsoluteLength(*size_)
            : brix::AbsoluteLength::rems(small_ ? theme.small_icon_size_rems : theme.icon_size_rems);
  return IconElement(std::move(path_), color_, size, rotation_);
}

}  // namespace brix_kit
