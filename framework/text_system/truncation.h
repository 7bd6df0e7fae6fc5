#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "framework/geometry/geometry.h"
#include "framework/support/shared_string.h"
#include "framework/text_system/line_wrapper.h"
#include "framework/text_system/text_run.h"

namespace brix {

class WindowTextSystem;

// The room a truncated text must fit in: every line `width` wide, and at most `max_lines`
// visual lines when set.
struct TruncationLimit {
  std::optional<size_t> max_lines;
  Pixels width;
};

// Whether the text, shaped for real, fits the limit.
bool text_fits(const SharedString& text, std::span<const TextRun> runs, const TruncationLimit& limit, Pixels font_size,
               WindowTextSystem& text_system);

// The candidate that keeps `n` characters of the full text, with the ellipsis where the cut is.
TruncatedText truncate_to_char_count(const SharedString& full_text, std::span<const TextRun> runs, size_t n,
                                     std::string_view ellipsis, TruncateFrom mode);

// Checks the character-width truncation `first_pass` by shaping, and when it does not fit
// finds by binary search the most characters of the full text that fit with the ellipsis.
// `first_pass` is the full text when the first pass cut nothing.
TruncatedText truncate_to_fit(const SharedString& full_text, std::span<const TextRun> runs,
                              const TruncatedText& first_pass, std::string_view ellipsis, TruncateFrom mode,
                              const TruncationLimit& limit, Pixels font_size, WindowTextSystem& text_system);

}  // namespace brix
