/*
 * Combines two text highlights field by field: colour and fade are mixed when both sides set them,
 * and otherwise the second side's value is taken before the first's.
 */
#include "framework/style/text_highlight.h"

#include <algorithm>

namespace brix {

namespace {

template <class T>
std::optional<T> second_or_first(const std::optional<T>& first, const std::optional<T>& second) {
  return second ? second : first;
}

}  // namespace

TextHighlight TextHighlight::combine(const TextHighlight& first, const TextHighlight& second) {
  TextHighlight combined;
  combined.color = first.color && second.color ? Hsla::blend(*first.color, *second.color)
                                               : second_or_first(first.color, second.color);
  combined.font_weight = second_or_first(first.font_weight, second.font_weight);
  combined.background_color = second_or_first(first.background_color, second.background_color);
  // The order matters: 0.5 then -0.4 gives 0.6 × 0.5 = 0.3, while -0.4 then 0.5 gives 1.5 × -0.4,
  // cut to 0. A fade set on one side only is passed on without clamping.
  combined.fade = first.fade && second.fade ? std::clamp((*second.fade + 1) * *first.fade, 0.0f, 1.0f)
                                            : second_or_first(first.fade, second.fade);
  combined.underline = second_or_first(first.underline, second.underline);
  combined.strikethrough = second_or_first(first.strikethrough, second.strikethrough);
  combined.extra_style = second_or_first(first.extra_style, second.extra_style);
  return combined;
}

}  // namespace brix
