#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/fx_hash.h"
#include "framework/geometry/geometry.h"
#include "framework/support/shared_string.h"
#include "framework/text_system/font.h"
#include "framework/text_system/text_run.h"

namespace brix {

class PlatformTextSystem;
class TextSystem;

// Which part of a text a truncation removes.
enum class TruncateFrom : uint8_t {
  Start = 0,   // the suffix goes in front
  End = 1,     // the suffix goes behind
  Middle = 2,  // the suffix goes in between
};

// A piece of a line to wrap: text, or an inline element of a width that takes `len_utf8`
// bytes of the line's byte indices.
namespace line_fragment {
struct Text {
  std::string_view text;
};
struct Element {
  Pixels width;
  size_t len_utf8 = 0;
};
}  // namespace line_fragment
using LineFragment = std::variant<line_fragment::Text, line_fragment::Element>;

// Where a wrapped line's next visual line begins, and by how many space widths it is
// indented.
struct Boundary {
  size_t ix = 0;
  size_t next_indent = 0;
  friend bool operator==(const Boundary&, const Boundary&) = default;
};

// A truncated text: the runs are new when the text was cut, none when the text is the
// caller's, unchanged (its runs then still apply).
struct TruncatedText {
  SharedString text;
  std::optional<std::vector<TextRun>> runs;
};

// Where a cut of the `Start` or `End` kind falls: none when the text fits, else the start of
// the character the cut search last remembered, none when it remembered nothing.
struct TruncationIndex {
  bool needs_cut = false;
  std::optional<size_t> index;
};

// Measures text by adding the advances of single characters of one font at one size: cheap
// enough for every measure, and good enough to wrap and truncate before exact shaping.
class LineWrapper {
 public:
  // Widths measured once per font and size; the text system keeps them between wrappers.
  struct WidthCaches {
    std::array<float, 128> ascii{};
    std::array<bool, 128> ascii_known{};
    base::FxHashMap<char32_t, float> other;
  };

  LineWrapper(std::shared_ptr<PlatformTextSystem> platform, FontId font_id, Pixels font_size,
              std::unique_ptr<WidthCaches> caches);
  ~LineWrapper();
  LineWrapper(LineWrapper&&) noexcept;
  LineWrapper& operator=(LineWrapper&&) noexcept;

  FontId font_id() const { return font_id_; }
  Pixels font_size() const { return font_size_; }

  Pixels width_for_char(char32_t character);
  // Shapes the character alone.
  Pixels char_width_uncached(char32_t character) const;

  // The wrap boundaries of a line of text and inline elements; with a limit, at most that
  // many.
  std::vector<Boundary> wrap_line(std::span<const LineFragment> fragments, Pixels wrap_width,
                                  std::optional<size_t> limit = std::nullopt);

  TruncatedText truncate_line(const SharedString& text, Pixels width, std::string_view suffix,
                              std::span<const TextRun> runs, TruncateFrom mode);
  TruncatedText truncate_lines(const SharedString& text, Pixels width, size_t max_lines, std::string_view suffix,
                               std::span<const TextRun> runs, TruncateFrom mode);
  // The cut search of the `Start` and `End` kinds.
  TruncationIndex truncation_ix(std::string_view text, Pixels width, std::string_view suffix, TruncateFrom mode);

  // Gives the caches back to their owner.
  std::unique_ptr<WidthCaches> take_caches() { return std::move(caches_); }

 private:
  Pixels text_width(std::string_view text);
  TruncatedText truncate_middle(const SharedString& text, Pixels width, std::string_view suffix,
                                std::span<const TextRun> runs);
  TruncatedText truncate_end_of_lines(const SharedString& text, Pixels width, size_t max_lines, std::string_view suffix,
                                      std::span<const TextRun> runs);

  std::shared_ptr<PlatformTextSystem> platform_;
  FontId font_id_;
  Pixels font_size_;
  std::unique_ptr<WidthCaches> caches_;
  std::string scratch_;
  std::vector<size_t> break_scratch_;
};

// A wrapper lent by the text system; releasing it returns its width caches to the pool.
class LineWrapperHandle {
 public:
  LineWrapperHandle(std::shared_ptr<TextSystem> text_system, LineWrapper wrapper);
  ~LineWrapperHandle();
  LineWrapperHandle(LineWrapperHandle&&) noexcept = default;
  LineWrapperHandle& operator=(LineWrapperHandle&&) = delete;
  LineWrapperHandle(const LineWrapperHandle&) = delete;

  LineWrapper& operator*() { return wrapper_; }
  LineWrapper* operator->() { return &wrapper_; }

 private:
  std::shared_ptr<TextSystem> text_system_;
  LineWrapper wrapper_;
};

// The texts a truncation shows, with runs that cover them; the suffix takes the style of the
// run on the cut side.
TruncatedText cut_end(std::string_view head, std::string_view suffix, std::span<const TextRun> runs);
TruncatedText cut_start(std::string_view tail, std::string_view suffix, std::span<const TextRun> runs);
// `tail_start` is where the tail begins in the full text.
TruncatedText cut_middle(std::string_view head, std::string_view suffix, std::string_view tail, size_t tail_start,
                         std::span<const TextRun> runs);

}  // namespace brix
