/*
 * Turns fields of parsed JSON objects into floats, flags, groups of four and colours. A missing
 * key gives a default, while a value of the wrong type gives an error that names the key; flag
 * alone answers false to both. Numbers are checked in one place, and colours are parsed from hex
 * text and then converted to HSLA.
 */
#include "tools/scene_render/json_fields.h"

#include <algorithm>

#include <fmt/format.h>

namespace scene_render {

using json::JsonValue;

base::Result<float> number(const JsonValue& value, std::string_view what) {
  if (!value.is_number()) return base::Error(fmt::format("{} must be a number", what));
  return float(value.as_number().to_double());
}

base::Result<float> number_or(const JsonValue& object, std::string_view key, float fallback) {
  const JsonValue* value = object.find(key);
  return value ? number(*value, key) : fallback;
}

bool flag(const JsonValue& object, std::string_view key) {
  const JsonValue* value = object.find(key);
  return value && value->is_bool() && value->as_bool();
}

base::Result<std::array<float, 4>> four(const JsonValue& object, std::string_view key) {
  const JsonValue* value = object.find(key);
  if (!value) return std::array<float, 4>{};
  // One number fills all four places: 6 gives {6, 6, 6, 6}.
  if (value->is_number()) {
    const float v = TRY(number(*value, key));
    return std::array<float, 4>{v, v, v, v};
  }
  if (!value->is_array() || value->as_array().size() != 4) return base::Error(fmt::format("{} must be 1 or 4 numbers", key));
  std::array<float, 4> out{};
  for (size_t i = 0; i < 4; ++i) out[i] = TRY(number(value->as_array()[i], key));
  return out;
}

brix::Hsla to_hsla(const brix::Rgba& c) {
  const float high = std::max({c.r, c.g, c.b});
  const float low = std::min({c.r, c.g, c.b});
  const float l = (high + low) / 2;
  // Greys leave here, since d would be zero in the divisions below.
  if (high == low) return {0, 0, l, c.a};
  const float d = high - low;
  const float s = l > 0.5f ? d / (2 - high - low) : d / (high + low);
  // Adding 6 keeps the hue from going negative: red 1, green 0, blue 0.5 gives -0.5 + 6 = 5.5, and
  // 5.5 / 6 is about 0.917.
  float h = high == c.r ? (c.g - c.b) / d + (c.g < c.b ? 6 : 0) : high == c.g ? (c.b - c.r) / d + 2 : (c.r - c.g) / d + 4;
  return {h / 6, s, l, c.a};
}

base::Result<brix::Hsla> color(const JsonValue& object, std::string_view key) {
  const JsonValue* value = object.find(key);
  if (!value) return brix::Hsla{0, 0, 0, 1};
  if (!value->is_string()) return base::Error(fmt::format("{} must be a colour text", key));
  return to_hsla(TRY(brix::parse_hex_color(value->as_string())));
}

}  // namespace scene_render
