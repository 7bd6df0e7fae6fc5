#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "framework/elements/div/picture_box.h"
#include "framework/support/shared_string.h"
#include "framework/window/sprite_animation.h"

namespace brix {

// How an icon is scaled, moved, turned and faded about its centre, and, when a transition is
// asked for, the state the window animates it from.
struct SvgTransformation {
  // Zero: no transition, the icon is drawn as it is now.
  Duration transition_duration;
  // Handed to the window's sprite animation as they are.
  std::optional<Duration> frame_interval;
  bool alternate = false;
  SpriteEasing scale_easing = SpriteEasing::Linear;
  SpriteEasing translation_easing = SpriteEasing::Linear;
  SpriteEasing rotation_easing = SpriteEasing::Linear;
  SpriteEasing opacity_easing = SpriteEasing::Linear;
  SpriteMotion current;
  SpriteMotion previous;

  static SvgTransformation rotate(float radians) {
    SvgTransformation t;
    t.current.rotation = t.previous.rotation = radians;
    return t;
  }
  static SvgTransformation scale(float x, float y) {
    SvgTransformation t;
    t.current.scale_x = t.previous.scale_x = x;
    t.current.scale_y = t.previous.scale_y = y;
    return t;
  }
};

// A vector icon in one colour, the style's text colour: an interactive box without children
// whose content is the picture, rasterised at twice the device resolution. The picture comes
// from caller's bytes, a file read through the App's asset cache, or an embedded asset.
class Svg : public PictureBox {
 public:
  Svg() = default;

  using PictureBox::id;

  Svg&& id(ElementId id) && {
    interactivity().element_id = std::move(id);
    return std::move(*this);
  }
  // An embedded asset, read through the App's asset source.
  Svg&& path(SharedString path) && {
    path_ = std::move(path);
    return std::move(*this);
  }
  // A file, loaded in the background; nothing is drawn until it is read.
  Svg&& file_path(SharedString path) && {
    file_path_ = std::move(path);
    return std::move(*this);
  }
  // The document itself, rasterised under `key`.
  Svg&& bytes(SharedString key, std::shared_ptr<const std::vector<uint8_t>> bytes) && {
    bytes_key_ = std::move(key);
    bytes_ = std::move(bytes);
    return std::move(*this);
  }
  Svg&& color(Hsla color) && {
    style().text.color = color;
    return std::move(*this);
  }
  Svg&& with_transformation(SvgTransformation transformation) && {
    transformation_ = std::move(transformation);
    return std::move(*this);
  }

  std::pair<LayoutId, ChildLayoutIds> request_layout(const std::optional<GlobalElementId>& id, ElementWindow& window,
                                                     App& app) {
    return box_.request_layout(id, window, app);
  }
  void paint(const std::optional<GlobalElementId>& id, Bounds<Pixels> bounds, ChildLayoutIds& children,
             std::optional<Hitbox>& hitbox, ElementWindow& window, App& app);

 private:
  void paint_picture(Bounds<Pixels> bounds, const Style& style, ElementWindow& window, App& app) const;

  std::optional<SvgTransformation> transformation_;
  std::optional<SharedString> path_;
  std::optional<SharedString> file_path_;
  std::optional<SharedString> bytes_key_;
  std::shared_ptr<const std::vector<uint8_t>> bytes_;
};

inline Svg svg() { return Svg(); }

}  // namespace brix
