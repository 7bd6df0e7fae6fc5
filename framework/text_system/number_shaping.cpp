/*
 * Puts short numeric labels together from measurements of single characters and neighbouring
 * pairs, so that a repeated label can skip the platform. shape_numbers picks the entry for a font
 * and size, and Prober fills in the characters and pairs a label needs the first time they occur.
 * The pen then adds advances and pair adjustments from left to right. Early results, and later
 * ones at intervals, are compared with the platform's own layout, and one mismatch disables the
 * entry. The entry is changed without a lock, so callers must not share a cache between threads
 * unguarded.
 */
#include "framework/text_system/number_shaping.h"

#include <bit>
#include <cmath>

#include "base/fx_hash.h"
#include "base/log.h"
#include "framework/text_system/platform_text_system.h"

namespace brix::number_shaping {

namespace {

constexpr size_t kMaxBytes = 64;
// Counts checks that agreed with the platform, not calls: a label refused for an unusable
// character or pair does not bring an entry closer to the end of its checks.
constexpr uint32_t kVerifiedUses = 32;

// The index serves both as a position in kAlphabet and as a subscript of Entry::chars; '%' gives
// 14, for example.
std::optional<size_t> letter_of(char c) {
  size_t i = kAlphabet.find(c);
  if (i == std::string_view::npos) return std::nullopt;
  return i;
}

bool within_a_thousandth(float a, float b) { return std::fabs(a - b) <= 0.001f; }

// Positions and widths get a tolerance because the pen sums floats and can round differently from
// the platform. Ids, byte indices, font size, ascent and descent must match exactly.
bool same_layout(const LineLayout& a, const LineLayout& b) {
  if (a.len != b.len || !(a.font_size == b.font_size) || !within_a_thousandth(a.width.value, b.width.value) ||
      !(a.ascent == b.ascent) || !(a.descent == b.descent) || a.runs.size() != b.runs.size())
    return false;
  for (size_t r = 0; r < a.runs.size(); ++r) {
    const ShapedRun &x = a.runs[r], &y = b.runs[r];
    if (!(x.font_id == y.font_id) || x.glyphs.size() != y.glyphs.size()) return false;
    for (size_t g = 0; g < x.glyphs.size(); ++g) {
      const ShapedGlyph &p = x.glyphs[g], &q = y.glyphs[g];
      if (p.id != q.id || p.index != q.index || p.is_emoji != q.is_emoji || !within_a_thousandth(p.position.x.value, q.position.x.value) ||
          !within_a_thousandth(p.position.y.value, q.position.y.value))
        return false;
    }
  }
  return true;
}

struct Prober {
  Entry& entry;
  PlatformTextSystem& platform;
  FontId font_id;
  Pixels font_size;

  LineLayout shape(std::string_view text) {
    FontRun run{text.size(), font_id};
    return platform.layout_line(text, font_size, std::span(&run, 1));
  }

  // The result is kept whether usable or not, so a character is probed once per entry. It is
  // usable when it gives a single glyph at the origin in the requested font; a substituted font or
  // a character split into several glyphs rules it out.
  const Entry::Char& probe_char(size_t letter) {
    Entry::Char& c = entry.chars[letter];
    if (c.state != Probe::Unknown) return c;
    LineLayout layout = shape(kAlphabet.substr(letter, 1));
    bool usable = layout.runs.size() == 1 && layout.runs[0].font_id == font_id && layout.runs[0].glyphs.size() == 1 &&
                  layout.runs[0].glyphs[0].position == Point<Pixels>{} && layout.runs[0].glyphs[0].index == 0;
    c.state = usable ? Probe::Usable : Probe::Unusable;
    if (usable) {
      c.glyph = layout.runs[0].glyphs[0].id;
      c.advance = layout.width.value;
      c.is_emoji = layout.runs[0].glyphs[0].is_emoji;
      entry.ascent = layout.ascent.value;
      entry.descent = layout.descent.value;
    }
    return c;
  }

  // Pairs are ordered, since "17" and "71" may kern differently: '1' then '7' is slot 1 * 21 + 7 =
  // 28. Both glyphs must be the ones the characters gave alone, which rules out ligatures and
  // contextual forms.
  const Entry::Pair& probe_pair(size_t previous, size_t current) {
    Entry::Pair& pair = entry.pairs[previous * kLetters + current];
    if (pair.state != Probe::Unknown) return pair;
    const Entry::Char& a = probe_char(previous);
    const Entry::Char& b = probe_char(current);
    char text[2] = {kAlphabet[previous], kAlphabet[current]};
    LineLayout layout = shape(std::string_view(text, 2));
    bool usable = false;
    if (layout.runs.size() == 1 && layout.runs[0].font_id == font_id && layout.runs[0].glyphs.size() == 2) {
      const ShapedGlyph& first = layout.runs[0].glyphs[0];
      const ShapedGlyph& second = layout.runs[0].glyphs[1];
      // The width must end one plain advance after the second glyph, because shape_numbers closes
      // a label with the last character's own advance.
      usable = first.id == a.glyph && first.index == 0 && first.position == Point<Pixels>{} && second.id == b.glyph &&
               second.index == 1 && second.position.y.value == 0 &&
               within_a_thousandth(layout.width.value, second.position.x.value + b.advance);
      // With an advance of 6 and the second glyph at 5.5, the adjustment is -0.5.
      if (usable) pair.adjustment = second.position.x.value - a.advance;
    }
    pair.state = usable ? Probe::Usable : Probe::Unusable;
    return pair;
  }
};

}  // namespace

size_t EntryKeyHash::operator()(const std::pair<FontId, uint32_t>& key) const {
  base::FxHasher hasher;
  hasher.add_word(key.first.value);
  hasher.add_word(key.second);
  return hasher.finish();
}

std::optional<LineLayout> shape_numbers(Cache& cache, PlatformTextSystem& platform, std::string_view text,
                                        Pixels font_size, std::span<const FontRun> runs) {
  if (runs.size() != 1 || text.empty() || text.size() > kMaxBytes || runs[0].len != text.size()) return std::nullopt;
  for (char c : text) {
    if (!letter_of(c)) return std::nullopt;
  }
  FontId font_id = runs[0].font_id;
  // Creates the entry on first use. It comes after the alphabet check, so ordinary text adds
  // nothing to the cache.
  Entry& entry = cache[{font_id, std::bit_cast<uint32_t>(font_size.value)}];
  if (entry.disabled) return std::nullopt;
  Prober prober{entry, platform, font_id, font_size};

  ShapedRun run{font_id, {}};
  run.glyphs.reserve(text.size());
  float pen = 0;
  size_t previous = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    size_t letter = *letter_of(text[i]);
    const Entry::Char& c = prober.probe_char(letter);
    // Refuses this label alone: the entry stays enabled for labels without the character.
    if (c.state == Probe::Unusable) return std::nullopt;
    if (i > 0) {
      const Entry::Pair& pair = prober.probe_pair(previous, letter);
      if (pair.state == Probe::Unusable) return std::nullopt;
      // For "11" with an advance of 6 and an adjustment of -0.5, the second glyph lands at 5.5 and
      // the width becomes 11.5.
      pen += entry.chars[previous].advance + pair.adjustment;
    }
    // Each character keeps its own colour flag: a font may draw only some of them in colour.
    run.glyphs.push_back({{Pixels(pen), Pixels(0)}, i, c.glyph, c.is_emoji});
    previous = letter;
  }
  LineLayout layout;
  layout.font_size = font_size;
  layout.width = Pixels(pen + entry.chars[previous].advance);
  layout.ascent = Pixels(entry.ascent);
  layout.descent = Pixels(entry.descent);
  layout.len = text.size();
  layout.runs.push_back(std::move(run));

  ++entry.uses;
  // The use count starts at 1, so the low eight bits are zero at uses 256, 512 and so on.
  if (entry.verified < kVerifiedUses || (entry.uses & 0xFF) == 0) {
    FontRun whole = runs[0];
    LineLayout shaped = platform.layout_line(text, font_size, std::span(&whole, 1));
    if (same_layout(layout, shaped)) {
      if (entry.verified < UINT32_MAX) ++entry.verified;
      return layout;
    }
    LOG_DEBUG("brix::fast::number_shaping", "numbers in font {} at {} are left to the platform: it shapes {} differently",
              font_id, font_size, text);
    // Applies to the whole font and size, not just this label. The platform's layout is already at
    // hand, so it is returned rather than shaped again.
    entry.disabled = true;
    return shaped;
  }
  return layout;
}

}  // namespace brix::number_shaping
