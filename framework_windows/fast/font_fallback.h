#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "framework/text_system/font.h"
#include "framework_windows/direct_write/direct_write_text_system.h"

namespace brix_windows::font_fallback {

// The record of the face that draws `font`: its family (aliases resolved) matched exactly in
// the added fonts, then in the system's; then by the family's style-linked names; then through
// the families fontconfig's configuration gives in its place. None when nothing has it.
std::optional<FontRecord> find_font_face(const host::text::FontLibrary& library, const brix::Font& font,
                                         std::string_view ui_font_family);

// The font's feature settings as shaping applies them: the standard ligatures and contextual
// alternates stay on unless the font turns them off.
std::vector<host::text::Feature> font_features(const brix::FontFeatures& features);

}  // namespace brix_windows::font_fallback
