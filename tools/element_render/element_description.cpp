/*
 * Reads the JSON description of a window and its element tree into plain structs, checking values
 * on the way. read_element_description parses the text, checks the window's size and scale and
 * passes the root to read_div, which calls itself for children and read_list for a list, whose
 * item comes back to read_div. Style fields go one by one through read_field, which offers them to
 * read_text_field first; small readers turn the values into lengths, colours, shadows and named
 * values. The first error ends the reading, so a caller gets a complete description or a message.
 */
#include "tools/element_render/element_description.h"

#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "tools/scene_render/json_fields.h"

namespace element_render {
namespace {

using json::JsonValue;
using scene_render::number;

// A view of a braced list, not an owner: a list written in a call lives until that full expression
// ends, and the constants below live as long as the program.
template <class E>
using Names = std::initializer_list<std::pair<std::string_view, E>>;

// Compares the text exactly, case included, and takes the first match. A value that is not a text
// skips the search and gives the same error, with "of that kind" in place of the text.
template <class E>
base::Result<E> named(const JsonValue& value, std::string_view key, Names<E> names) {
  if (value.is_string()) {
    for (const auto& [name, e] : names) {
      if (value.as_string() == name) return e;
    }
  }
  return base::Error(fmt::format("{} has no value {}", key, value.is_string() ? value.as_string() : "of that kind"));
}

// A number is pixels; texts are "12px", "1.5rem", "50%" and "auto".
template <class L>
base::Result<L> length(const JsonValue& value, std::string_view key) {
  if (value.is_number()) return L::pixels(TRY(number(value, key)));
  if (!value.is_string()) return base::Error(fmt::format("{} must be a length", key));
  std::string_view text = value.as_string();
  if (text == "auto") {
    // Asked of the type at compile time: a length type without automatic() still builds, and
    // refuses "auto" while reading.
    if constexpr (requires { L::automatic(); }) return L::automatic();
    return base::Error(fmt::format("{} cannot be auto", key));
  }
  // Pixels unless a suffix below says otherwise, so the text "12" reads like "12px".
  L (*make)(float) = &L::pixels;
  if (text.ends_with("px")) {
    text.remove_suffix(2);
  } else if (text.ends_with("rem")) {
    text.remove_suffix(3);
    make = &L::rems;
  } else if (text.ends_with('%')) {
    text.remove_suffix(1);
    if constexpr (requires { L::fraction(0.f); }) {
      // A lambda without captures converts to the plain function pointer; "50%" ends up as
      // fraction(0.5).
      make = [](float percent) { return L::fraction(percent / 100); };
    } else {
      return base::Error(fmt::format("{} cannot be a percentage", key));
    }
  }
  float v = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The number must fill what is left once the suffix is cut: "12 px" stops at the space and "px"
  // leaves nothing to read, and both are errors.
  if (error != std::errc() || end != text.data() + text.size()) {
    return base::Error(fmt::format("{} has a length it cannot read: {}", key, value.as_string()));
  }
  return make(v);
}

// One value for all four, or four: top, right, bottom, left.
template <class L>
base::Result<brix::Edges<std::optional<L>>> edges(const JsonValue& value, std::string_view key) {
  if (!value.is_array()) {
    L v = TRY(length<L>(value, key));
    return brix::Edges<std::optional<L>>{v, v, v, v};
  }
  // Checked before the indexing below. Two or three lengths are refused; there is no shorthand for
  // opposite sides.
  if (value.as_array().size() != 4) return base::Error(fmt::format("{} must be 1 or 4 lengths", key));
  const json::JsonArray& a = value.as_array();
  return brix::Edges<std::optional<L>>{TRY(length<L>(a[0], key)), TRY(length<L>(a[1], key)), TRY(length<L>(a[2], key)),
                                       TRY(length<L>(a[3], key))};
}

// [width, height], or one value for both.
template <class L>
base::Result<brix::Size<std::optional<L>>> size(const JsonValue& value, std::string_view key) {
  if (!value.is_array()) {
    L v = TRY(length<L>(value, key));
    return brix::Size<std::optional<L>>{v, v};
  }
  if (value.as_array().size() != 2) return base::Error(fmt::format("{} must be 1 or 2 lengths", key));
  return brix::Size<std::optional<L>>{TRY(length<L>(value.as_array()[0], key)),
                                      TRY(length<L>(value.as_array()[1], key))};
}

// One radius for all corners, or four from the top-left clockwise.
base::Result<brix::Corners<std::optional<brix::AbsoluteLength>>> corners(const JsonValue& value) {
  // Reuses the sides as corners: [1, 2, 3, 4] comes back as top 1, right 2, bottom 3, left 4,
  // which become top-left, top-right, bottom-right and bottom-left.
  auto e = TRY(edges<brix::AbsoluteLength>(value, "corner_radii"));
  return brix::Corners<std::optional<brix::AbsoluteLength>>{e.top, e.right, e.bottom, e.left};
}

// The key serves the message for a value that is not a text; a text that does not parse gives the
// parser's own error.
base::Result<brix::Hsla> colour(const JsonValue& value, std::string_view key) {
  if (!value.is_string()) return base::Error(fmt::format("{} must be a colour text", key));
  return scene_render::to_hsla(TRY(brix::parse_hex_color(value.as_string())));
}

// "#rrggbb", or {"gradient": {"angle": degrees, "from": colour, "to": colour}}.
base::Result<brix::Background> background(const JsonValue& value) {
  brix::Background fill;
  // An object without "gradient" goes on to colour(), which refuses it because it is not a text.
  const JsonValue* gradient = value.is_object() ? value.find("gradient") : nullptr;
  if (!gradient) {
    fill.solid = TRY(colour(value, "background"));
    return fill;
  }
  fill.tag = brix::BackgroundTag::LinearGradient;
  fill.gradient_angle_or_pattern_height = TRY(scene_render::number_or(*gradient, "angle", 180));
  // The numbers place the two colours at the ends of the gradient, 0 for the start and 1 for the
  // finish.
  fill.colors[0] = {TRY(scene_render::color(*gradient, "from")), 0};
  fill.colors[1] = {TRY(scene_render::color(*gradient, "to")), 1};
  return fill;
}

// Keeps the list's order. One bad shadow fails the whole list; blur and spread are 0 when left
// out.
base::Result<std::vector<brix::BoxShadow>> shadows(const JsonValue& value) {
  if (!value.is_array()) return base::Error("box_shadow must be a list");
  std::vector<brix::BoxShadow> out;
  for (const JsonValue& s : value.as_array()) {
    if (!s.is_object()) return base::Error("a box_shadow must be an object");
    brix::BoxShadow shadow;
    shadow.color = TRY(scene_render::color(s, "color"));
    // Left out, the offset keeps BoxShadow's own default; given, it must have exactly two numbers.
    if (const JsonValue* offset = s.find("offset")) {
      if (!offset->is_array() || offset->as_array().size() != 2) return base::Error("offset must be [x, y]");
      shadow.offset = {brix::Pixels(TRY(number(offset->as_array()[0], "offset"))),
                       brix::Pixels(TRY(number(offset->as_array()[1], "offset")))};
    }
    shadow.blur_radius = brix::Pixels(TRY(scene_render::number_or(s, "blur", 0)));
    shadow.spread_radius = brix::Pixels(TRY(scene_render::number_or(s, "spread", 0)));
    shadow.inset = scene_render::flag(s, "inset");
    out.push_back(shadow);
  }
  return out;
}

// Serves align_items and align_self alike, so a name added here is accepted for both.
const Names<brix::AlignItems> kAlignItems{
    {"start", brix::AlignItems::Start},          {"end", brix::AlignItems::End},
    {"flex-start", brix::AlignItems::FlexStart}, {"flex-end", brix::AlignItems::FlexEnd},
    {"center", brix::AlignItems::Center},        {"baseline", brix::AlignItems::Baseline},
    {"stretch", brix::AlignItems::Stretch}};
// Serves justify_content as well as align_content; "baseline" is not in it and is refused for
// both.
const Names<brix::AlignContent> kAlignContent{{"start", brix::AlignContent::Start},
                                              {"end", brix::AlignContent::End},
                                              {"flex-start", brix::AlignContent::FlexStart},
                                              {"flex-end", brix::AlignContent::FlexEnd},
                                              {"center", brix::AlignContent::Center},
                                              {"stretch", brix::AlignContent::Stretch},
                                              {"space-between", brix::AlignContent::SpaceBetween},
                                              {"space-evenly", brix::AlignContent::SpaceEvenly},
                                              {"space-around", brix::AlignContent::SpaceAround}};
const Names<brix::Overflow> kOverflow{{"visible", brix::Overflow::Visible},
                                      {"clip", brix::Overflow::Clip},
                                      {"hidden", brix::Overflow::Hidden},
                                      {"scroll", brix::Overflow::Scroll}};

// {"thickness": pixels, "color": colour, "wavy": bool}; the colour may be left out.
template <class S>
base::Result<S> stroke(const JsonValue& value, std::string_view key) {
  // Keys other than the three are not looked at, so an unknown one passes without an error, unlike
  // in a style.
  if (!value.is_object()) return base::Error(fmt::format("{} must be an object", key));
  S style;
  style.thickness = brix::Pixels(TRY(scene_render::number_or(value, "thickness", 1)));
  if (const JsonValue* c = value.find("color")) style.color = TRY(colour(*c, key));
  // Compiled in for a style type that has the member; for one without it the "wavy" key is not
  // read.
  if constexpr (requires { style.wavy; }) style.wavy = scene_render::flag(value, "wavy");
  return style;
}

// The text fields of a style: the text style its text and the texts inside it take.
base::Result<bool> read_text_field(brix::TextStyleRefinement& t, std::string_view key, const JsonValue& v) {
  // Answers true when the key was a text field and is now set, false when it is not a text field,
  // and an error when its value is bad.
  if (key == "font_family") {
    if (!v.is_string()) return base::Error("font_family must be a text");
    t.font_family = brix::SharedString(v.as_string());
  } else if (key == "font_size") {
    t.font_size = TRY(length<brix::AbsoluteLength>(v, key));
  } else if (key == "font_weight") {
    t.font_weight = brix::FontWeight{TRY(number(v, key))};
  } else if (key == "font_style") {
    t.font_style = TRY(named<brix::FontStyle>(v, key,
                                              {{"normal", brix::FontStyle::Normal},
                                               {"italic", brix::FontStyle::Italic},
                                               {"oblique", brix::FontStyle::Oblique}}));
  } else if (key == "color") {
    t.color = TRY(colour(v, key));
  } else if (key == "line_height") {
    t.line_height = TRY(length<brix::DefiniteLength>(v, key));
  } else if (key == "white_space") {
    t.white_space = TRY(
        named<brix::WhiteSpace>(v, key, {{"normal", brix::WhiteSpace::Normal}, {"nowrap", brix::WhiteSpace::Nowrap}}));
  } else if (key == "text_overflow") {
    brix::TextOverflow::Kind kind =
        TRY(named<brix::TextOverflow::Kind>(v, key,
                                            {{"truncate", brix::TextOverflow::Kind::Truncate},
                                             {"truncate_start", brix::TextOverflow::Kind::TruncateStart},
                                             {"truncate_middle", brix::TextOverflow::Kind::TruncateMiddle}}));
    // The kind says where the text is cut; the same ellipsis character stands for the cut part in
    // all three.
    t.text_overflow = brix::TextOverflow{kind, brix::SharedString("\u2026")};
  } else if (key == "line_clamp") {
    float lines = TRY(number(v, key));
    // Written as a negated range so that NaN, which fails both comparisons, is refused too. The
    // upper bound keeps the cast to an integer defined; 2.5 fails the floor test, 0 passes.
    if (!(lines >= 0 && lines <= 1e6f) || lines != std::floor(lines)) {
      return base::Error("line_clamp must be a whole number of lines");
    }
    t.line_clamp = static_cast<uint64_t>(lines);
  } else if (key == "text_align") {
    t.text_align = TRY(named<brix::TextAlign>(
        v, key,
        {{"left", brix::TextAlign::Left}, {"center", brix::TextAlign::Center}, {"right", brix::TextAlign::Right}}));
  } else if (key == "text_background") {
    t.background_color = TRY(colour(v, key));
  } else if (key == "underline") {
    t.underline = TRY(stroke<brix::UnderlineStyle>(v, key));
  } else if (key == "strikethrough") {
    t.strikethrough = TRY(stroke<brix::StrikethroughStyle>(v, key));
  } else {
    // Not an error: read_field goes on to its own fields.
    return false;
  }
  return true;
}

base::Result<void> read_field(brix::StyleRefinement& s, std::string_view key, const JsonValue& v) {
  // Text fields and box fields share one set of keys, and the text ones are tried first. A bad
  // value for a text field ends here as an error, without a try at the fields below.
  if (TRY(read_text_field(s.text, key, v))) return {};
  if (key == "display") {
    s.display = TRY(named<brix::Display>(v, key,
                                         {{"block", brix::Display::Block},
                                          {"flex", brix::Display::Flex},
                                          {"grid", brix::Display::Grid},
                                          {"none", brix::Display::None}}));
  } else if (key == "visibility") {
    s.visibility = TRY(named<brix::Visibility>(
        v, key, {{"visible", brix::Visibility::Visible}, {"hidden", brix::Visibility::Hidden}}));
  } else if (key == "overflow") {
    // A list of exactly two gives x, then y. Everything else goes whole to named() for both:
    // "hidden" sets both axes, and a list of three is refused because it is not a text.
    bool pair = v.is_array() && v.as_array().size() == 2;
    s.overflow.x = TRY(named(pair ? v.as_array()[0] : v, key, kOverflow));
    s.overflow.y = TRY(named(pair ? v.as_array()[1] : v, key, kOverflow));
  } else if (key == "position") {
    s.position = TRY(named<brix::Position>(
        v, key, {{"relative", brix::Position::Relative}, {"absolute", brix::Position::Absolute}}));
  } else if (key == "inset") {
    s.inset = TRY(edges<brix::Length>(v, key));
  } else if (key == "size") {
    s.size = TRY(size<brix::Length>(v, key));
  } else if (key == "min_size") {
    s.min_size = TRY(size<brix::Length>(v, key));
  } else if (key == "max_size") {
    s.max_size = TRY(size<brix::Length>(v, key));
  } else if (key == "aspect_ratio") {
    s.aspect_ratio = TRY(number(v, key));
  } else if (key == "margin") {
    s.margin = TRY(edges<brix::Length>(v, key));
  } else if (key == "padding") {
    // The length type decides which texts pass: length() accepts "auto" and percentages where the
    // type has automatic() and fraction(), so changing the type here changes what a description
    // may say.
    s.padding = TRY(edges<brix::DefiniteLength>(v, key));
  } else if (key == "border_widths") {
    s.border_widths = TRY(edges<brix::AbsoluteLength>(v, key));
  } else if (key == "align_items") {
    s.align_items = TRY(named(v, key, kAlignItems));
  } else if (key == "align_self") {
    s.align_self = TRY(named(v, key, kAlignItems));
  } else if (key == "align_content") {
    s.align_content = TRY(named(v, key, kAlignContent));
  } else if (key == "justify_content") {
    s.justify_content = TRY(named(v, key, kAlignContent));
  } else if (key == "gap") {
    s.gap = TRY(size<brix::DefiniteLength>(v, key));
  } else if (key == "flex_direction") {
    s.flex_direction = TRY(named<brix::FlexDirection>(v, key,
                                                      {{"row", brix::FlexDirection::Row},
                                                       {"column", brix::FlexDirection::Column},
                                                       {"row-reverse", brix::FlexDirection::RowReverse},
                                                       {"column-reverse", brix::FlexDirection::ColumnReverse}}));
  } else if (key == "flex_wrap") {
    s.flex_wrap = TRY(named<brix::FlexWrap>(v, key,
                                            {{"nowrap", brix::FlexWrap::NoWrap},
                                             {"wrap", brix::FlexWrap::Wrap},
                                             {"wrap-reverse", brix::FlexWrap::WrapReverse}}));
  } else if (key == "flex_basis") {
    s.flex_basis = TRY(length<brix::Length>(v, key));
  } else if (key == "flex_grow") {
    s.flex_grow = TRY(number(v, key));
  } else if (key == "flex_shrink") {
    s.flex_shrink = TRY(number(v, key));
  } else if (key == "background") {
    s.background = TRY(background(v));
  } else if (key == "border_color") {
    s.border_color = TRY(colour(v, key));
  } else if (key == "border_style") {
    s.border_style =
        TRY(named<brix::BorderStyle>(v, key, {{"solid", brix::BorderStyle{0}}, {"dashed", brix::BorderStyle{1}}}));
  } else if (key == "corner_radii") {
    s.corner_radii = TRY(corners(v));
  } else if (key == "box_shadow") {
    s.box_shadow = TRY(shadows(v));
  } else if (key == "opacity") {
    s.opacity = TRY(number(v, key));
  } else {
    // A misspelt key stops the whole reading instead of being dropped.
    return base::Error(fmt::format("unknown style field {}", key));
  }
  return {};
}

// Declared ahead because read_list and read_div call each other.
base::Result<DivDescription> read_div(const JsonValue& value);

base::Result<ListDescription> read_list(const JsonValue& value) {
  if (!value.is_object()) return base::Error("a list must be an object");
  ListDescription list;
  // The fields may come in any order, so what concerns the list as a whole is checked after the
  // loop.
  for (const json::JsonMember& field : value.as_object()) {
    const std::string& key = field.key;
    const JsonValue& v = field.value;
    if (key == "count") {
      float count = TRY(number(v, key));
      // Refuses -1 and 2.5 before the cast to an unsigned integer, which can hold neither.
      if (count < 0 || count != std::floor(count)) return base::Error("count must be a whole number");
      list.count = static_cast<uint64_t>(count);
    } else if (key == "heights") {
      if (!v.is_array()) return base::Error("heights must be a list");
      for (const JsonValue& h : v.as_array()) list.heights.push_back(TRY(number(h, key)));
    } else if (key == "backgrounds") {
      if (!v.is_array()) return base::Error("backgrounds must be a list");
      for (const JsonValue& c : v.as_array()) list.backgrounds.push_back(TRY(colour(c, key)));
    } else if (key == "labels") {
      if (!v.is_bool()) return base::Error("labels must be true or false");
      list.labels = v.as_bool();
    } else if (key == "item") {
      // Read as an ordinary node, then narrowed: build_item makes it with build(), which takes the
      // style and the children and would leave out a text or a list.
      list.item = std::make_shared<DivDescription>(TRY(read_div(v)));
      if (list.item->text || list.item->list) return base::Error("a list's item must be a div");
    } else if (key == "gravity") {
      list.gravity = TRY(
          named<brix::ListGravity>(v, key, {{"top", brix::ListGravity::Top}, {"bottom", brix::ListGravity::Bottom}}));
    } else if (key == "overdraw") {
      list.overdraw = TRY(number(v, key));
    } else if (key == "scroll_top") {
      if (!v.is_array() || v.as_array().size() != 2) return base::Error("scroll_top must be [item, offset]");
      float index = TRY(number(v.as_array()[0], key));
      // The index must be whole and not negative; the offset beside it has no such check.
      if (index < 0 || index != std::floor(index)) return base::Error("scroll_top must start with an item index");
      list.scroll_top = brix::ListPosition{static_cast<uint64_t>(index), TRY(number(v.as_array()[1], key))};
    } else {
      return base::Error(fmt::format("unknown list field {}", key));
    }
  }
  // build_item takes the index modulo the number of heights, so an empty list would divide by
  // zero. Backgrounds may be empty: the item then keeps its own.
  if (list.heights.empty()) return base::Error("a list needs heights");
  // build_item follows this pointer without a check, so a list described without an item gets an
  // empty div.
  if (!list.item) list.item = std::make_shared<DivDescription>();
  return list;
}

// A node is a text, a list or a div with children, and the checks keep the three apart. An unknown
// key inside "style" is an error, but one on the node itself is not looked for and passes
// unnoticed.
base::Result<DivDescription> read_div(const JsonValue& value) {
  if (!value.is_object()) return base::Error("a div must be an object");
  DivDescription div;
  if (const JsonValue* style = value.find("style")) {
    if (!style->is_object()) return base::Error("style must be an object");
    for (const json::JsonMember& field : style->as_object()) TRY(read_field(div.style, field.key, field.value));
  }
  if (const JsonValue* text = value.find("text")) {
    if (!text->is_string()) return base::Error("text must be a text");
    // The key alone conflicts, even with an empty list of children.
    if (value.find("children")) return base::Error("a text has no children");
    div.text = text->as_string();
  }
  if (const JsonValue* list = value.find("list")) {
    // Relies on the text being read above: div.text is set by now if the node has one.
    if (value.find("children") || div.text) return base::Error("a list has no children");
    div.list = TRY(read_list(*list));
  }
  if (const JsonValue* children = value.find("children")) {
    if (!children->is_array()) return base::Error("children must be a list");
    // Children keep the order of the list, and the calls nest as deep as the description does.
    for (const JsonValue& child : children->as_array()) div.children.push_back(TRY(read_div(child)));
  }
  return div;
}

}  // namespace

base::Result<ElementDescription> read_element_description(const std::string& json) {
  const JsonValue document = TRY(json::json_parse_value(json));
  if (!document.is_object()) return base::Error("the description must be an object");
  // These point into `document`, which has to stay alive until read_div has gone through the root.
  const JsonValue* width = document.find("width");
  const JsonValue* height = document.find("height");
  const JsonValue* root = document.find("root");
  if (!width || !height || !root) return base::Error("the description needs width, height and root");
  ElementDescription description;
  description.width = TRY(number(*width, "width"));
  description.height = TRY(number(*height, "height"));
  description.scale = TRY(scene_render::number_or(document, "scale", 1));
  // Zero is refused as well: render_view multiplies these into the size of its target.
  if (description.width <= 0 || description.height <= 0 || description.scale <= 0) {
    return base::Error("width, height and scale must be positive");
  }
  description.transparent = scene_render::flag(document, "transparent");
  description.root = TRY(read_div(*root));
  // render_elements passes the root to build(), not to build_node(), and build() would leave out a
  // text or a list.
  if (description.root.text || description.root.list) return base::Error("the root must be a div");
  return description;
}

}  // namespace element_render
