#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct hb_font_t;
struct FT_FaceRec_;

namespace host::text {

enum class Slant : uint8_t { Upright, Italic, Oblique };

// What the engine adds to a face that lacks a style: a sheared outline, a thickened one.
struct Simulations {
  bool oblique = false;
  bool bold = false;
  friend bool operator==(Simulations, Simulations) = default;
};

// A face's metrics in design units, unscaled. Descent is negative.
struct FaceMetrics {
  uint32_t units_per_em = 0;
  float ascent = 0;
  float descent = 0;
  float line_gap = 0;
  float underline_position = 0;
  float underline_thickness = 0;
  float cap_height = 0;
  float x_height = 0;
  float box_left = 0, box_bottom = 0, box_width = 0, box_height = 0;
};

// One glyph in design units: its advance and the box of its outline.
struct GlyphMetrics {
  float advance = 0;
  float left = 0, bottom = 0, width = 0, height = 0;
};

// The bytes of a font file: mapped from disk or handed over by the program.
class FontBytes;

// One face of a font file with its simulations. Faces are interned by the library, so the
// address of a face is its identity. Shaping data is immutable and shared by threads; the
// FreeType face behind rasterisation is one per face and serialised by the face's lock.
class Face {
 public:
  struct Description {
    std::vector<std::pair<std::string, std::string>> families;  // (name, language), primary first
    float weight = 400;                                         // on the 100-900 scale
    int stretch = 5;                                            // 1 ultra-condensed .. 9 ultra-expanded, 5 normal
    Slant slant = Slant::Upright;
  };

  Face(std::shared_ptr<const FontBytes> bytes, unsigned index, Description description, Simulations simulations);
  ~Face();
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;

  const Description& description() const { return description_; }
  const std::string& family() const { return description_.families.front().first; }
  // The family name in the language of `locale` ("zh-CN" matches "zh-cn" and "zh"), else the
  // English one; none when the face names neither.
  std::optional<std::string> localized_family(const std::string& locale) const;
  Simulations simulations() const { return simulations_; }
  const std::shared_ptr<const FontBytes>& bytes() const { return bytes_; }
  unsigned index() const { return index_; }
  // The face's weight and slant as drawn: a simulated oblique counts as oblique.
  float weight() const { return description_.weight; }
  Slant slant() const { return description_.slant; }

  hb_font_t* shaping_font() const { return hb_font_; }
  uint32_t units_per_em() const { return units_per_em_; }
  const FaceMetrics& metrics() const { return metrics_; }
  std::optional<GlyphMetrics> glyph_metrics(uint32_t glyph) const;
  // Glyph 0 when the face lacks the character.
  uint32_t glyph_for_char(char32_t c) const;
  bool has_char(char32_t c) const { return glyph_for_char(c) != 0; }
  // Colour glyphs: COLR layers, or colour bitmaps (CBDT, sbix).
  bool has_color_glyphs() const { return has_color_layers_ || has_color_bitmaps_; }
  bool has_color_layers() const { return has_color_layers_; }
  bool has_color_bitmaps() const { return has_color_bitmaps_; }
  bool is_color_glyph(uint32_t glyph) const;

  // The FreeType face, lent while the lock is held; none when FreeType cannot read the face.
  class Lease {
   public:
    FT_FaceRec_* operator->() const { return face_; }
    FT_FaceRec_* get() const { return face_; }

   private:
    friend class Face;
    Lease(std::unique_lock<std::mutex> lock, FT_FaceRec_* face) : lock_(std::move(lock)), face_(face) {}
    std::unique_lock<std::mutex> lock_;
    FT_FaceRec_* face_;
  };
  std::optional<Lease> lease() const;

 private:
  std::shared_ptr<const FontBytes> bytes_;
  unsigned index_;
  Description description_;
  Simulations simulations_;
  hb_font_t* hb_font_ = nullptr;
  uint32_t units_per_em_ = 1000;
  FaceMetrics metrics_;
  bool has_color_layers_ = false;
  bool has_color_bitmaps_ = false;
  mutable std::mutex ft_lock_;
  mutable FT_FaceRec_* ft_face_ = nullptr;
};

}  // namespace host::text
