#include <algorithm>
#include <cmath>

#include "base/panic.h"
#include "framework_windows/direct_write/direct_write_text_system.h"

namespace brix_windows {

namespace {

using host::text::Face;
using host::text::Script;

constexpr std::string_view kLineSeparator = "\xE2\x80\xA8";
constexpr std::string_view kParagraphSeparator = "\xE2\x80\xA9";

// Tab stops every four ems, as the shell's own text layout places them.
constexpr float kTabStopEms = 4;

bool is_separator_at(std::string_view text, size_t pos) {
  std::string_view rest = text.substr(pos, 3);
  return rest == kLineSeparator || rest == kParagraphSeparator;
}

// Characters that take no room and draw nothing: controls and the separators.
bool is_invisible_control(char32_t c) {
  return (c < 0x20 && c != '\t') || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

bool is_real_script(Script s) {
  return s != host::text::kCommonScript && s != host::text::kInheritedScript && s != host::text::kUnknownScript;
}

constexpr Script kHiragana = 0x48697261, kKatakana = 0x4B616E61, kHangul = 0x48616E67, kHan = 0x48616E69;

// The language CJK text of the line is drawn in: kana make it Japanese, hangul Korean, else
// the user's own CJK language or Simplified Chinese.
std::string cjk_language(std::string_view text, const std::string& locale) {
  for (size_t pos = 0; pos < text.size();) {
    host::text::DecodedChar d = host::text::decode_utf8(text, pos);
    pos += d.length;
    if (d.c < 0x1100) continue;
    Script s = host::text::script_of(d.c);
    if (s == kHiragana || s == kKatakana) return "ja";
    if (s == kHangul) return "ko";
  }
  std::string language = locale.substr(0, locale.find('-'));
  if (language == "ja" || language == "ko") return language;
  if (language == "zh") {
    std::string lower = locale;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower == "zh-tw" || lower == "zh-hk" || lower == "zh-hant" ? lower : "zh-cn";
  }
  return "zh-cn";
}

// A stretch of one framework run drawn with one face in one script; a tab is one of its own.
struct Item {
  size_t start = 0, end = 0;
  std::shared_ptr<const Face> face;
  Script script = host::text::kCommonScript;
  bool tab = false;
};

void merge_into(brix::LineLayout& joined, brix::LineLayout&& part, float x_offset, size_t byte_offset) {
  for (brix::ShapedRun& run : part.runs) {
    for (brix::ShapedGlyph& glyph : run.glyphs) {
      glyph.position.x += brix::Pixels(x_offset);
      glyph.index += byte_offset;
    }
    if (!joined.runs.empty() && joined.runs.back().font_id == run.font_id) {
      std::vector<brix::ShapedGlyph>& glyphs = joined.runs.back().glyphs;
      glyphs.insert(glyphs.end(), run.glyphs.begin(), run.glyphs.end());
    } else {
      joined.runs.push_back(std::move(run));
    }
  }
}

}  // namespace

brix::LineLayout DirectWriteTextSystem::layout_line(std::string_view text, brix::Pixels font_size,
                                                    std::span<const brix::FontRun> runs) {
  brix::ExclusiveLockGuard guard(lock_);
  size_t covered = 0;
  for (const brix::FontRun& run : runs) {
    record(run.font_id);
    covered += run.len;
  }
  if (!runs.empty() && covered != text.size())
    base::fatal(fmt::format("font runs cover {} bytes of a text of {}", covered, text.size()));

  // A line and paragraph separator ends a segment of its own; each is shaped alone.
  std::vector<size_t> ends;
  for (size_t pos = 0; pos + 3 <= text.size(); ++pos) {
    if (is_separator_at(text, pos)) ends.push_back(pos + 3);
  }
  if (ends.empty() || ends.back() != text.size()) ends.push_back(text.size());
  if (ends.size() == 1) return layout_segment(text, font_size.value, runs);

  brix::LineLayout joined = brix::LineLayout::empty(font_size);
  std::vector<brix::FontRun> pieces;
  size_t start = 0, run_index = 0, run_used = 0;
  float width = 0;
  for (size_t end : ends) {
    pieces.clear();
    size_t pos = start;
    while (pos < end && run_index < runs.size()) {
      size_t take = std::min(runs[run_index].len - run_used, end - pos);
      if (take > 0) pieces.push_back({take, runs[run_index].font_id});
      pos += take;
      run_used += take;
      if (run_used == runs[run_index].len) {
        ++run_index;
        run_used = 0;
      }
    }
    brix::LineLayout part = layout_segment(text.substr(start, end - start), font_size.value, pieces);
    if (part.len == 0 && end > start && !pieces.empty()) return brix::LineLayout::empty(font_size);
    float part_width = part.width.value;
    joined.ascent = std::max(joined.ascent, part.ascent);
    joined.descent = std::max(joined.descent, part.descent);
    merge_into(joined, std::move(part), width, start);
    width += part_width;
    start = end;
  }
  joined.width = brix::Pixels(width);
  joined.len = text.size();
  return joined;
}

brix::LineLayout DirectWriteTextSystem::layout_segment(std::string_view text, float font_size,
                                                       std::span<const brix::FontRun> runs) {
  brix::LineLayout layout = brix::LineLayout::empty(brix::Pixels(font_size));
  if (runs.empty()) return layout;
  const host::text::FontLibrary& library = *state_.library;
  std::string language = cjk_language(text, locale_);

  // Items: each run split where the face that has the characters changes, where the script
  // changes, and around tabs. Marks, joiners and selectors stay with their base character.
  // Scratch kept across calls, which the write lock serialises.
  thread_local std::vector<Item> items;
  items.clear();
  size_t run_start = 0;
  for (const brix::FontRun& run : runs) {
    const FontRecord& font = state_.fonts[run.font_id.value];
    size_t pos = run_start, run_end = run_start + run.len;
    while (pos < run_end) {
      host::text::DecodedChar d = host::text::decode_utf8(text, pos);
      size_t next = std::min(pos + d.length, run_end);
      char32_t c = d.c;
      bool tab = c == '\t';
      std::shared_ptr<const Face> face;
      Script script = host::text::script_of(c);
      bool joins = !items.empty() && items.back().end == pos && !items.back().tab && host::text::joins_previous(c);
      if (joins) {
        face = items.back().face;
      } else if (tab || is_invisible_control(c)) {
        face = font.face;
      } else {
        bool emoji_wanted = host::text::has_emoji_presentation(c) ||
                            (next < run_end && host::text::decode_utf8(text, next).c == 0xFE0F);
        if (emoji_wanted && !(font.face->has_color_glyphs() && font.face->has_char(c)))
          face = library.fallback_face(c, language, true);
        if (!face && font.face->has_char(c)) face = font.face;
        for (size_t i = 0; !face && i < font.fallback.size(); ++i) {
          if (font.fallback[i]->has_char(c)) face = font.fallback[i];
        }
        if (!face) face = library.fallback_face(c, language, false);
        // No face has it: the run's own face draws its missing-glyph box.
        if (!face) face = font.face;
      }
      bool same_item =
          !items.empty() && items.back().end == pos && !tab && !items.back().tab && items.back().face == face &&
          (!is_real_script(script) || !is_real_script(items.back().script) || items.back().script == script || joins);
      if (same_item) {
        items.back().end = next;
        if (!is_real_script(items.back().script) && is_real_script(script)) items.back().script = script;
      } else {
        items.push_back({pos, next, face, script, tab});
      }
      pos = next;
    }
    // Items never reach across two runs: each run comes back as runs of its own.
    run_start = run_end;
    items.push_back({run_end, run_end, nullptr, 0, true});
  }

  thread_local std::vector<host::text::PlacedGlyph> placed;
  float pen = 0;
  float ascent = 0, descent = 0;
  size_t run_index = 0;
  thread_local std::vector<const Face*> measured;
  measured.clear();
  for (const Item& item : items) {
    if (!item.face) {
      // The end of a framework run.
      ++run_index;
      continue;
    }
    // First: a new record may move the records the reference below points into.
    brix::FontId id = id_for_face(item.face);
    const FontRecord& font = state_.fonts[runs[run_index].font_id.value];
    const Face& face = *item.face;
    if (std::find(measured.begin(), measured.end(), &face) == measured.end()) {
      measured.push_back(&face);
      const host::text::FaceMetrics& m = face.metrics();
      float scale = font_size / static_cast<float>(m.units_per_em);
      ascent = std::max(ascent, m.ascent * scale);
      descent = std::max(descent, (m.line_gap - m.descent) * scale);
    }
    brix::ShapedRun run{id, {}};
    uint32_t space = face.glyph_for_char(' ');
    if (item.tab) {
      float stop = kTabStopEms * font_size;
      for (size_t pos = item.start; pos < item.end; ++pos) {
        run.glyphs.push_back({{brix::Pixels(pen), brix::Pixels(0)}, pos, space, false});
        float next_stop = stop > 0 ? (std::floor(pen / stop) + 1) * stop : pen;
        pen = next_stop;
      }
    } else {
      placed.clear();
      host::text::shape(face, text, item.start, item.end - item.start, font_size, item.script, language, font.features,
                        placed);
      bool color_face = face.has_color_glyphs();
      for (const host::text::PlacedGlyph& g : placed) {
        host::text::DecodedChar d = host::text::decode_utf8(text, g.cluster);
        bool invisible = is_invisible_control(d.c);
        brix::ShapedGlyph glyph{{brix::Pixels(pen + g.x_offset), brix::Pixels(-g.y_offset)},
                                g.cluster,
                                invisible ? space : g.glyph,
                                !invisible && color_face && face.is_color_glyph(g.glyph)};
        run.glyphs.push_back(glyph);
        if (!invisible) pen += g.x_advance;
      }
    }
    if (!run.glyphs.empty()) layout.runs.push_back(std::move(run));
  }
  layout.width = brix::Pixels(pen);
  layout.ascent = brix::Pixels(ascent);
  layout.descent = brix::Pixels(descent);
  layout.len = text.size();
  return layout;
}

}  // namespace brix_windows
