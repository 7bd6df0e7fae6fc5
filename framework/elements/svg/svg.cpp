#include "framework/elements/svg/svg.h"

#include <algorithm>
#include <span>
#include <variant>

#include "base/log.h"
#include "base/log_failure.h"
#include "framework/app/app.h"
#include "framework/asset_cache/image_assets.h"
#include "framework/window/window.h"

namespace brix {
namespace {

constexpr const char* kSvgLog = "brix::svg";

// The renderer's animation of the sprite from the previous transformation to the current one.
SpriteAnimation transition_of(const SvgTransformation& t, Point<float> centre, float scale_factor) {
  SpriteAnimation animation;
  animation.duration = t.transition_duration;
  animation.frame_interval = t.frame_interval;
  animation.from = t.previous;
  animation.to = t.current;
  animation.alternate = t.alternate;
  animation.scale_easing = t.scale_easing;
  animation.translation_easing = t.translation_easing;
  animation.rotation_easing = t.rotation_easing;
  animation.opacity_easing = t.opacity_easing;
  animation.pivot = centre;
  animation.scale_factor = scale_factor;
  return animation;
}

}  // namespace

void Svg::paint(const std::optional<GlobalElementId>& id, Bounds<Pixels> bounds, ChildLayoutIds& children,
                std::optional<Hitbox>& hitbox, ElementWindow& window, App& app) {
  paint_box([this](Bounds<Pixels> bounds, const Style& style, ElementWindow& window,
                   App& app) { paint_picture(bounds, style, window, app); },
            id, bounds, children, hitbox, window, app);
}

void Svg::paint_picture(Bounds<Pixels> bounds, const Style& style, ElementWindow& element_window, App& app) const {
  Window& window = drawing_window(element_window, "an icon");
  if (!style.text.color) return;
  Hsla color = *style.text.color;
  TransformationMatrix matrix;
  std::optional<SpriteAnimation> transition;
  if (transformation_) {
    const float s = window.scale_factor();
    const Point<float> centre{(bounds.origin.x + bounds.size.width / 2).value,
                              (bounds.origin.y + bounds.size.height / 2).value};
    SpriteAnimation turning = transition_of(*transformation_, centre, s);
    matrix = turning.transform(transformation_->current);
    float opacity = transformation_->current.opacity;
    if (!transformation_->transition_duration.is_zero() && transformation_->current != transformation_->previous &&
        !app.reduce_motion()) {
      // The renderer fades the sprite itself, from the colour at full opacity.
      transition = std::move(turning);
      opacity = 1;
    }
    color.a *= std::clamp(opacity, 0.0f, 1.0f);
  }
  const SpriteAnimation* moving = transition ? &*transition : nullptr;
  base::Result<void> painted;
  if (bytes_ && bytes_key_) {
    painted = window.paint_svg(bounds, *bytes_key_, std::span<const uint8_t>(*bytes_), matrix, color, app, moving);
  } else if (file_path_) {
    std::optional<SvgFileResult> loaded = AssetCache::use_load(app.fetch_asset<SvgFileAsset>(*file_path_), window);
    if (!loaded) return;  // the view is told when the file is read
    if (auto* error = std::get_if<std::shared_ptr<const base::Error>>(&*loaded)) {
      base::log_error(kSvgLog, "loading an icon", **error);
      return;
    }
    const auto& file = std::get<std::shared_ptr<const std::vector<uint8_t>>>(*loaded);
    painted = window.paint_svg(bounds, *file_path_, std::span<const uint8_t>(*file), matrix, color, app, moving);
  } else if (path_) {
    painted = window.paint_svg(bounds, *path_, std::nullopt, matrix, color, app, moving);
  }
  base::log_failure(kSvgLog, "painting an icon", painted);
}

}  // namespace brix
