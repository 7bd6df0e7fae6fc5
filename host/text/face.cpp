#include "host/text/face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_LCD_FILTER_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <cctype>

#include "base/no_destructor.h"
#include "base/panic.h"
#include "host/text/font_bytes.h"

namespace host::text {

namespace {

// One FreeType library for the process. Opening and closing faces goes through its lock;
// each face renders under its own.
struct FreeTypeLibrary {
  FT_Library library = nullptr;
  std::mutex lock;
  FreeTypeLibrary() {
    if (FT_Init_FreeType(&library) != 0) base::fatal("FreeType could not start");
    // Subpixel glyphs are filtered so that their colour fringes stay faint.
    FT_Library_SetLcdFilter(library, FT_LCD_FILTER_DEFAULT);
  }
};

FreeTypeLibrary& freetype() {
  static base::NoDestructor<FreeTypeLibrary> library;
  return *library;
}

std::string lowercase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

FaceMetrics read_metrics(FT_Face face, hb_font_t* font) {
  FaceMetrics m;
  m.units_per_em = face->units_per_EM ? face->units_per_EM : 1000;
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  // The Windows metrics, as the shell's own text engine reads them, unless the font asks for
  // its typographic ones.
  constexpr uint16_t kUseTypoMetrics = 1 << 7;
  if (os2 && os2->version != 0xFFFF && (os2->fsSelection & kUseTypoMetrics)) {
    m.ascent = os2->sTypoAscender;
    m.descent = os2->sTypoDescender;
    m.line_gap = os2->sTypoLineGap;
  } else if (os2 && os2->version != 0xFFFF && (os2->usWinAscent || os2->usWinDescent)) {
    m.ascent = os2->usWinAscent;
    m.descent = -static_cast<float>(os2->usWinDescent);
    float hhea_height = hhea ? static_cast<float>(hhea->Ascender - hhea->Descender + hhea->Line_Gap) : 0;
    m.line_gap = std::max(0.0f, hhea_height - (m.ascent - m.descent));
  } else {
    m.ascent = face->ascender;
    m.descent = face->descender;
    m.line_gap = static_cast<float>(face->height - face->ascender + face->descender);
  }
  m.underline_position = face->underline_position;
  m.underline_thickness = face->underline_thickness;
  hb_position_t cap = 0, x = 0;
  if (os2 && os2->version != 0xFFFF && os2->version >= 2) {
    cap = os2->sCapHeight;
    x = os2->sxHeight;
  }
  // Older tables lack the heights: measure the letters.
  auto letter_height = [&](char32_t c) -> hb_position_t {
    hb_codepoint_t glyph = 0;
    hb_glyph_extents_t extents{};
    if (!hb_font_get_nominal_glyph(font, c, &glyph) || !hb_font_get_glyph_extents(font, glyph, &extents)) return 0;
    return extents.y_bearing;
  };
  if (cap == 0) cap = letter_height('H');
  if (x == 0) x = letter_height('x');
  m.cap_height = static_cast<float>(cap);
  m.x_height = static_cast<float>(x);
  // The box's extents as signed 16-bit design units.
  m.box_left = static_cast<float>(face->bbox.xMin);
  m.box_bottom = static_cast<float>(face->bbox.yMin);
  m.box_width = static_cast<float>(static_cast<int16_t>(face->bbox.xMax - face->bbox.xMin));
  m.box_height = static_cast<float>(static_cast<int16_t>(face->bbox.yMax - face->bbox.yMin));
  return m;
}

}  // namespace

Face::Face(std::shared_ptr<const FontBytes> bytes, unsigned index, Description description, Simulations simulations)
    : bytes_(std::move(bytes)), index_(index), description_(std::move(description)), simulations_(simulations) {
  if (description_.families.empty()) description_.families.push_back({"", "en"});
  if (simulations_.oblique && description_.slant == Slant::Upright) description_.slant = Slant::Oblique;
  if (simulations_.bold) description_.weight = std::max(description_.weight, 700.0f);

  // fontconfig's index carries a variable font's named instance above the face's number.
  hb_face_t* hb_face = hb_face_create(bytes_->blob(), index_ & 0xFFFF);
  units_per_em_ = hb_face_get_upem(hb_face);
  hb_font_ = hb_font_create(hb_face);
  hb_face_destroy(hb_face);
  if (unsigned instance = index_ >> 16; instance > 0) hb_font_set_var_named_instance(hb_font_, instance - 1);
  // Positions in design units: callers scale them by size over units per em.
  hb_font_set_scale(hb_font_, static_cast<int>(units_per_em_), static_cast<int>(units_per_em_));
  if (simulations_.oblique) hb_font_set_synthetic_slant(hb_font_, 0.2f);
  hb_font_make_immutable(hb_font_);

  {
    std::lock_guard lock(freetype().lock);
    std::span<const uint8_t> data = bytes_->data();
    if (FT_New_Memory_Face(freetype().library, data.data(), static_cast<FT_Long>(data.size()),
                           static_cast<FT_Long>(index_), &ft_face_) != 0)
      ft_face_ = nullptr;
  }
  hb_face_t* face = hb_font_get_face(hb_font_);
  has_color_layers_ = hb_ot_color_has_layers(face);
  has_color_bitmaps_ =
      hb_ot_color_has_png(face) || (ft_face_ && FT_HAS_COLOR(ft_face_) && FT_HAS_FIXED_SIZES(ft_face_));
  if (ft_face_) {
    metrics_ = read_metrics(ft_face_, hb_font_);
  } else {
    metrics_.units_per_em = units_per_em_;
    hb_font_extents_t extents{};
    hb_font_get_h_extents(hb_font_, &extents);
    metrics_.ascent = static_cast<float>(extents.ascender);
    metrics_.descent = static_cast<float>(extents.descender);
    metrics_.line_gap = static_cast<float>(extents.line_gap);
  }
}

Face::~Face() {
  hb_font_destroy(hb_font_);
  if (ft_face_) {
    std::lock_guard lock(freetype().lock);
    FT_Done_Face(ft_face_);
  }
}

std::optional<std::string> Face::localized_family(const std::string& locale) const {
  std::string wanted = lowercase(locale);
  std::string language = wanted.substr(0, wanted.find('-'));
  const std::string* english = nullptr;
  const std::string* same_language = nullptr;
  for (const auto& [name, lang] : description_.families) {
    std::string l = lowercase(lang);
    if (l == wanted) return name;
    if (!same_language && (l == language || l.substr(0, l.find('-')) == language)) same_language = &name;
    if (!english && (l == "en" || l.rfind("en-", 0) == 0)) english = &name;
  }
  if (same_language) return *same_language;
  if (english) return *english;
  return std::nullopt;
}

std::optional<GlyphMetrics> Face::glyph_metrics(uint32_t glyph) const {
  if (glyph >= hb_face_get_glyph_count(hb_font_get_face(hb_font_))) return std::nullopt;
  GlyphMetrics m;
  m.advance = static_cast<float>(hb_font_get_glyph_h_advance(hb_font_, glyph));
  hb_glyph_extents_t extents{};
  if (hb_font_get_glyph_extents(hb_font_, glyph, &extents)) {
    m.left = static_cast<float>(extents.x_bearing);
    m.bottom = static_cast<float>(extents.y_bearing + extents.height);
    m.width = static_cast<float>(extents.width);
    m.height = static_cast<float>(-extents.height);
  }
  return m;
}

uint32_t Face::glyph_for_char(char32_t c) const {
  hb_codepoint_t glyph = 0;
  if (!hb_font_get_nominal_glyph(hb_font_, c, &glyph)) return 0;
  return glyph;
}

bool Face::is_color_glyph(uint32_t glyph) const {
  if (glyph == 0) return false;
  if (has_color_bitmaps_) return true;
  if (!has_color_layers_) return false;
  return hb_ot_color_glyph_get_layers(hb_font_get_face(hb_font_), glyph, 0, nullptr, nullptr) > 0;
}

std::optional<Face::Lease> Face::lease() const {
  if (!ft_face_) return std::nullopt;
  return Lease(std::unique_lock(ft_lock_), ft_face_);
}

}  // namespace host::text
