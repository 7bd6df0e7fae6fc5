#pragma once

#include "framework/color/color.h"

namespace brix_kit {

// Every colour slot of the kit, by role: (name). The app overwrites most of them after each
// mode change; the rest keep the built-in configuration's values.
#define BRIX_KIT_COLOR_SLOTS(X) \
  X(background)                 \
  X(title_bar)                  \
  X(title_bar_border)           \
  X(border)                     \
  X(foreground)                 \
  X(muted_foreground)           \
  X(input)                      \
  X(popover)                    \
  X(list)                       \
  X(list_hover)                 \
  X(list_active)                \
  X(list_active_border)         \
  X(primary)                    \
  X(primary_active)             \
  X(primary_hover)              \
  X(primary_foreground)         \
  X(progress_bar)               \
  X(ring)                       \
  X(secondary)                  \
  X(secondary_hover)            \
  X(secondary_active)           \
  X(secondary_foreground)       \
  X(sidebar)                    \
  X(sidebar_border)             \
  X(sidebar_foreground)         \
  X(sidebar_accent)             \
  X(sidebar_accent_foreground)  \
  X(switch_track)               \
  X(switch_thumb)               \
  X(danger)                     \
  X(danger_hover)               \
  X(danger_active)              \
  X(danger_foreground)          \
  X(title_bar_button_hover)     \
  X(overlay)

// The kit's colours by slot.
struct ThemeColor {
#define BRIX_KIT_COLOR_FIELD(name) brix::Hsla name;
  BRIX_KIT_COLOR_SLOTS(BRIX_KIT_COLOR_FIELD)
#undef BRIX_KIT_COLOR_FIELD

  friend bool operator==(const ThemeColor&, const ThemeColor&) = default;
};

// What the controls draw with that follows from the slots: kept beside them so a control never
// mixes colours per frame, and refreshed whenever the slots change.
struct DerivedColors {
  brix::Hsla scrollbar_thumb;
  brix::Hsla scrollbar_thumb_hover;
  // Switch track when on, the disabled fill of any control, and the focus ring's halo.
  brix::Hsla switch_track_checked;
  brix::Hsla disabled;
  brix::Hsla disabled_foreground;
  brix::Hsla ring_halo;

  friend bool operator==(const DerivedColors&, const DerivedColors&) = default;
};

DerivedColors derive_colors(const ThemeColor& colors);

}  // namespace brix_kit
