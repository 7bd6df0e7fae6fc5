#pragma once

// The tone chip: a short coloured label (a feed's kind, a status, a tag) in one of a few
// named tones.

#include <optional>
#include <string_view>

#include "framework/color/color.h"
#include "framework/elements/div/div.h"
#include "src/app/designer_view.h"

namespace kivora::ui::components {

struct ToneColors {
  brix::Hsla background;
  brix::Hsla border;
  brix::Hsla text;
  friend bool operator==(const ToneColors&, const ToneColors&) = default;
};

// The colours of the tone named exactly so ("sky", "rose", "amber", "indigo", "violet",
// "emerald"; any other name is neutral): the strong look is the same in both modes, the
// others follow the mode.
ToneColors tone_colors(std::string_view tone, bool dark, bool strong);

// The chip of the tag's label in the tag's tone, at most `max_width` wide, the label cut with
// "…" where it does not fit; none for an empty label. Compact chips are smaller, dimmed ones
// faded, strong ones lifted by a shadow.
std::optional<brix::Div> styled_block(const app::TagChip& tag, bool dark, bool strong, bool compact, bool dimmed,
                                      float max_width);

}  // namespace kivora::ui::components
