#include "host/text/shaping.h"

#include <hb.h>
#include <unicode/uchar.h>

namespace host::text {

namespace {

hb_buffer_t* shaping_buffer() {
  // One buffer per thread, kept: shaping a line allocates nothing once it has grown.
  struct Buffer {
    hb_buffer_t* buffer = hb_buffer_create();
    ~Buffer() { hb_buffer_destroy(buffer); }
  };
  thread_local Buffer buffer;
  return buffer.buffer;
}

}  // namespace

void shape(const Face& face, std::string_view text, size_t start, size_t length, float size, Script script,
           std::string_view language, std::span<const Feature> features, std::vector<PlacedGlyph>& out) {
  hb_buffer_t* buffer = shaping_buffer();
  hb_buffer_clear_contents(buffer);
  hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), static_cast<unsigned>(start),
                     static_cast<int>(length));
  hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
  if (script != kCommonScript && script != kInheritedScript && script != kUnknownScript)
    hb_buffer_set_script(buffer, static_cast<hb_script_t>(script));
  if (!language.empty())
    hb_buffer_set_language(buffer, hb_language_from_string(language.data(), static_cast<int>(language.size())));
  hb_buffer_guess_segment_properties(buffer);

  thread_local std::vector<hb_feature_t> settings;
  settings.clear();
  for (const Feature& f : features)
    settings.push_back(
        {HB_TAG(f.tag[0], f.tag[1], f.tag[2], f.tag[3]), f.value, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END});
  hb_shape(face.shaping_font(), buffer, settings.data(), static_cast<unsigned>(settings.size()));

  unsigned count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, nullptr);
  float scale = size / static_cast<float>(face.units_per_em());
  out.reserve(out.size() + count);
  for (unsigned i = 0; i < count; ++i) {
    out.push_back({infos[i].codepoint, infos[i].cluster, static_cast<float>(positions[i].x_advance) * scale,
                   static_cast<float>(positions[i].x_offset) * scale,
                   static_cast<float>(positions[i].y_offset) * scale});
  }
}

Script script_of(char32_t c) { return static_cast<Script>(hb_unicode_script(hb_unicode_funcs_get_default(), c)); }

bool has_emoji_presentation(char32_t c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EMOJI_PRESENTATION);
}

bool joins_previous(char32_t c) {
  if (c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) || c == 0x20E3) return true;
  if (c >= 0x1F3FB && c <= 0x1F3FF) return true;  // skin tones
  if (c >= 0xE0020 && c <= 0xE007F) return true;  // tags of flag sequences
  if (c >= 0xE0100 && c <= 0xE01EF) return true;  // more variation selectors
  int8_t category = u_charType(static_cast<UChar32>(c));
  return category == U_NON_SPACING_MARK || category == U_ENCLOSING_MARK || category == U_COMBINING_SPACING_MARK;
}

DecodedChar decode_utf8(std::string_view text, size_t pos) {
  constexpr DecodedChar kReplacement{0xFFFD, 1};
  auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  uint8_t b0 = byte(pos);
  if (b0 < 0x80) return {b0, 1};
  uint32_t length = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC2 ? 2 : 0;
  if (length == 0 || b0 > 0xF4 || pos + length > text.size()) return kReplacement;
  char32_t c = b0 & (0x7F >> length);
  for (uint32_t i = 1; i < length; ++i) {
    uint8_t b = byte(pos + i);
    if ((b & 0xC0) != 0x80) return kReplacement;
    c = (c << 6) | (b & 0x3F);
  }
  // Overlong forms, surrogates and values past Unicode are not characters.
  if ((length == 3 && c < 0x800) || (length == 4 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF))
    return kReplacement;
  return {c, length};
}

}  // namespace host::text
