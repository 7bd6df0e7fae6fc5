#include "tools/scene_render/scene_description.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "framework/path_winding/path_winding.h"
#include "framework/path_winding/vector_path_builder.h"
#include "framework/platform/platform_atlas.h"
#include "framework/scene/rounded_clip_scene.h"
#include "framework/testing/circle_path.h"
#include "framework/text_system/text_style.h"
#include "lib/json/json.h"
#include "tools/scene_render/json_fields.h"
#include "tools/scene_render/png_image.h"

namespace scene_render {
namespace {

using json::JsonValue;

const brix::SceneBounds kEverywhere{{-1e6f, -1e6f}, {2e6f, 2e6f}};

base::Result<brix::SceneBounds> bounds(const JsonValue& object) {
  const JsonValue* value = object.find("bounds");
  if (!value || !value->is_array() || value->as_array().size() != 4) {
    return base::Error("bounds must be [x, y, width, height]");
  }
  const json::JsonArray& a = value->as_array();
  return brix::SceneBounds{{TRY(number(a[0], "bounds")), TRY(number(a[1], "bounds"))},
                           {TRY(number(a[2], "bounds")), TRY(number(a[3], "bounds"))}};
}


brix::Corners<float> corners(const std::array<float, 4>& v) { return {v[0], v[1], v[2], v[3]}; }

struct Builder {
  const std::string& folder;
  brix::PlatformAtlas& atlas;
  brix::Scene& scene;
  uint64_t next_image = 1;

  base::Result<brix::AtlasTile> tile(const JsonValue& item, bool mask) {
    const JsonValue* file = item.find("png");
    if (!file || !file->is_string()) return base::Error("a sprite needs \"png\"");
    Picture picture = TRY(read_png(folder + "/" + file->as_string()));
    std::vector<uint8_t> bytes;
    if (mask) {
      for (size_t i = 3; i < picture.pixels.size(); i += 4) bytes.push_back(picture.pixels[i]);
    } else {
      bytes = std::move(picture.pixels);
    }
    const brix::AtlasKey key = mask ? brix::AtlasKey{brix::AtlasSvgKey{brix::SharedString(file->as_string()),
                                                                       {int32_t(picture.width), int32_t(picture.height)}}}
                                    : brix::AtlasKey{brix::AtlasImageKey{next_image++, 0}};
    const brix::Size<int32_t> size{int32_t(picture.width), int32_t(picture.height)};
    base::Result<std::optional<brix::AtlasTile>> made =
        atlas.get_or_insert_with(key, [&]() -> base::Result<std::optional<brix::AtlasImage>> {
          return brix::AtlasImage{size, std::move(bytes)};
        });
    if (!made.ok()) return std::move(made).error();
    if (!made.value()) return base::Error("the atlas made no tile");
    return *made.value();
  }

  base::Result<void> quad(const JsonValue& item) {
    brix::Quad q;
    q.bounds = TRY(bounds(item));
    q.content_mask.bounds = kEverywhere;
    q.background.solid = TRY(color(item, "color"));
    if (const JsonValue* gradient = item.find("gradient")) {
      q.background.tag = brix::BackgroundTag::LinearGradient;
      q.background.gradient_angle_or_pattern_height = TRY(number_or(*gradient, "angle", 0));
      q.background.colors[0] = {TRY(color(*gradient, "from")), 0};
      q.background.colors[1] = {TRY(color(*gradient, "to")), 1};
    }
    q.corner_radii = corners(TRY(four(item, "radius")));
    const std::array<float, 4> border = TRY(four(item, "border"));
    q.border_widths = {border[0], border[1], border[2], border[3]};
    q.border_color = TRY(color(item, "border_color"));
    q.border_style = flag(item, "dashed") ? 1 : 0;
    scene.insert_primitive(q);
    return {};
  }

  base::Result<void> shadow(const JsonValue& item) {
    brix::Shadow s;
    s.bounds = TRY(bounds(item));
    s.content_mask.bounds = kEverywhere;
    s.color = TRY(color(item, "color"));
    s.corner_radii = corners(TRY(four(item, "radius")));
    s.blur_radius = TRY(number_or(item, "blur", 0));
    scene.insert_primitive(s);
    return {};
  }

  base::Result<void> underline(const JsonValue& item) {
    brix::Underline u;
    u.bounds = TRY(bounds(item));
    u.content_mask.bounds = kEverywhere;
    u.color = TRY(color(item, "color"));
    u.thickness = TRY(number_or(item, "thickness", 1));
    u.wavy = flag(item, "wavy") ? 1 : 0;
    scene.insert_primitive(u);
    return {};
  }

  base::Result<void> glyph(const JsonValue& item) {
    brix::MonochromeSprite s;
    s.bounds = TRY(bounds(item));
    s.content_mask.bounds = kEverywhere;
    s.color = TRY(color(item, "color"));
    s.tile = TRY(tile(item, true));
    scene.insert_primitive(s);
    return {};
  }

  base::Result<void> image(const JsonValue& item) {
    brix::PolychromeSprite s;
    s.bounds = TRY(bounds(item));
    s.content_mask.bounds = kEverywhere;
    s.opacity = TRY(number_or(item, "opacity", 1));
    s.corner_radii = corners(TRY(four(item, "radius")));
    s.grayscale = flag(item, "grayscale") ? 1 : 0;
    s.tile = TRY(tile(item, false));
    scene.insert_primitive(s);
    return {};
  }

  base::Result<void> path(const JsonValue& item) {
    brix::VectorPathBuilder builder;
    builder.style = brix::FillStyle{flag(item, "even_odd") ? brix::FillRule::EvenOdd : brix::FillRule::NonZero};
    if (const JsonValue* circle = item.find("circle")) {
      if (!circle->is_array() || circle->as_array().size() != 3) return base::Error("circle must be [cx, cy, r]");
      const float cx = TRY(number(circle->as_array()[0], "circle"));
      const float cy = TRY(number(circle->as_array()[1], "circle"));
      const float r = TRY(number(circle->as_array()[2], "circle"));
      brix::testing::add_circle(builder, cx, cy, r);
    } else if (const JsonValue* polygon = item.find("polygon"); polygon && polygon->is_array()) {
      bool first = true;
      for (const JsonValue& point : polygon->as_array()) {
        if (!point.is_array() || point.as_array().size() != 2) return base::Error("polygon points are [x, y]");
        const brix::Point<float> p{TRY(number(point.as_array()[0], "polygon")),
                                   TRY(number(point.as_array()[1], "polygon"))};
        first ? builder.move_to(p) : builder.line_to(p);
        first = false;
      }
      builder.close();
    } else {
      return base::Error("a path needs \"circle\" or \"polygon\"");
    }
    brix::PreparedPath prepared = brix::compute_path_winding(TRY(std::move(builder).build()), 1.0f);
    brix::Path p;
    p.bounds = prepared.paint_bounds();
    p.paint.bounds = p.bounds;
    p.paint.content_mask.bounds = kEverywhere;
    p.paint.color.solid = TRY(color(item, "color"));
    p.paint.even_odd = flag(item, "even_odd") ? 1 : 0;
    p.geometry = brix::make_rc<brix::PreparedPath>(std::move(prepared));
    scene.insert_primitive(std::move(p));
    return {};
  }

  base::Result<void> clip(const JsonValue& item) {
    brix::RoundedClip shape;
    shape.bounds = TRY(bounds(item));
    const std::array<float, 4> radius = TRY(four(item, "radius"));
    for (size_t i = 0; i < 4; ++i) shape.corner_radii[2 * i] = shape.corner_radii[2 * i + 1] = radius[i];
    scene.push_rounded_clip({brix::RoundedClipAction::Open, shape});
    base::Result<void> inner = items(item);
    scene.push_rounded_clip({brix::RoundedClipAction::Close, shape});
    return inner;
  }

  base::Result<void> items(const JsonValue& parent) {
    const JsonValue* list = parent.find("items");
    if (!list) return {};
    if (!list->is_array()) return base::Error("items must be a list");
    for (const JsonValue& item : list->as_array()) {
      if (!item.is_object() || item.as_object().size() != 1) return base::Error("an item is an object with one key");
      const std::string& kind = item.as_object()[0].key;
      const JsonValue& body = item.as_object()[0].value;
      base::Result<void> added = kind == "quad"        ? quad(body)
                                 : kind == "shadow"    ? shadow(body)
                                 : kind == "underline" ? underline(body)
                                 : kind == "glyph"     ? glyph(body)
                                 : kind == "image"     ? image(body)
                                 : kind == "path"      ? path(body)
                                 : kind == "clip"      ? clip(body)
                                                       : base::Error(fmt::format("unknown item \"{}\"", kind));
      TRY(std::move(added).context(fmt::format("item \"{}\"", kind)));
    }
    return {};
  }
};

}  // namespace

base::Result<SceneDescription> read_description(std::string_view text) {
  const JsonValue document = TRY(json::json_parse_value(text));
  if (!document.is_object()) return base::Error("the description is a JSON object");
  SceneDescription out;
  const float width = TRY(number_or(document, "width", 0));
  const float height = TRY(number_or(document, "height", 0));
  if (!(width >= 1 && width <= 16384 && height >= 1 && height <= 16384)) {
    return base::Error("width and height must be 1 to 16384");
  }
  out.width = uint32_t(width);
  out.height = uint32_t(height);
  out.transparent = flag(document, "transparent");
  return out;
}

base::Result<void> build_scene(std::string_view text, const std::string& folder, brix::PlatformAtlas& atlas,
                               brix::Scene& scene) {
  const JsonValue document = TRY(json::json_parse_value(text));
  Builder builder{folder, atlas, scene};
  TRY(builder.items(document));
  brix::RoundedClipScene::build(scene);
  return {};
}

}  // namespace scene_render
