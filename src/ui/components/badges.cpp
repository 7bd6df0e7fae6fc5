/*
 * Builds the small rounded labels of the designer tiles. Both public functions only choose a
 * label, a background and an ink colour, then hand them to one shared builder that fixes the size,
 * shadow and order of the children. No state is kept: every call returns a new element for the
 * caller to place.
 */
#include "src/ui/components/badges.h"

#include <utility>

#include "framework/app/app.h"
#include "kit/icon/icon.h"
#include "kit/icon/icon_set.h"
#include "kit/layout/flex.h"
#include "kit/layout/style_ops.h"
#include "kit/theme/rgb.h"
#include "src/core/i18n/translate.h"
#include "src/ui/components/component_style.h"
#include "src/ui/widget/style_ops.h"

namespace kivora::ui::components {

namespace {

brix::Div pill(std::string_view icon, brix::SharedString label, brix::Hsla background, brix::Hsla ink, brix::App& app) {
  brix::Div badge = brix_kit::h_flex();
  brix::StyleRefinement& style = badge.style();
  style.size.height = brix::Length::pixels(24);
  style.padding.left = brix::DefiniteLength::pixels(9);
  style.padding.right = brix::DefiniteLength::pixels(11);
  brix_kit::set_gap(style, brix::Pixels(6));
  // Half of the 24 px height, so both ends are full semicircles; change the two together.
  brix_kit::set_radius(style, brix::Pixels(12));
  widget::set_box_shadows(
      style,
      {brix::BoxShadow{
          brix_kit::black(64 / 255.0f), {brix::Pixels(0), brix::Pixels(1.5f)}, brix::Pixels(6), brix::Pixels(0)}});
  brix_kit::set_background(style, background);
  return std::move(badge)
      .child(brix::AnyElement(brix_kit::Icon(brix::SharedString::from_static(icon)).color(ink).render(app)))
      .child(brix::AnyElement(text_box(std::move(label), 12, 13, ink, kSemibold)));
}

}  // namespace

brix::Div current_badge(uint8_t language, const ThemeColors& colors, brix::App& app) {
  return pill(brix_kit::icons::kCheck, brix::SharedString::from_static(i18n::tr(language, "Current")), colors.accent,
              colors.on_accent, app);
}

brix::Div members_only_badge(uint8_t language, brix::SharedString text, bool members_only, brix::App& app) {
  // The flag wins over the text: "Pro" with the flag set gives the translated "Members only",
  // while "Pro" without it is shown untranslated.
  brix::SharedString label =
      members_only ? brix::SharedString::from_static(i18n::tr(language, "Members only")) : std::move(text);
  // These colours are fixed rather than taken from the theme, so this badge looks the same in
  // light and dark.
  return pill(brix_kit::icons::kLock, std::move(label), brix_kit::black(166 / 255.0f), brix_kit::white(), app);
}

}  // namespace kivora::ui::components
