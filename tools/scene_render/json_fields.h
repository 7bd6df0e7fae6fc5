#pragma once

#include <array>
#include <string_view>

#include "base/result.h"
#include "framework/color/color.h"
#include "framework/text_system/text_style.h"
#include "lib/json/json.h"

namespace scene_render {

// The fields of the tools' JSON descriptions.
base::Result<float> number(const json::JsonValue& value, std::string_view what);
base::Result<float> number_or(const json::JsonValue& object, std::string_view key, float fallback);
// Present and true.
bool flag(const json::JsonValue& object, std::string_view key);
// Four values from one number or a list of four; zeros when absent.
base::Result<std::array<float, 4>> four(const json::JsonValue& object, std::string_view key);
brix::Hsla to_hsla(const brix::Rgba& c);
// "#rgb", "#rrggbb" or "#rrggbbaa"; opaque black when absent.
base::Result<brix::Hsla> color(const json::JsonValue& object, std::string_view key);

}  // namespace scene_render
