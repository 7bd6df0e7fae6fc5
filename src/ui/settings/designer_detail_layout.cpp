/*
 * Works out a designer page's measures and its banner's texts from plain values, without touching
 * the view or the window. One function turns the page's width into the banner height, the narrow
 * flag and the column count; the other turns the designer's card and the account into the button
 * and the note.
 */
#include "src/ui/settings/designer_detail_layout.h"

#include <algorithm>
#include <cmath>

#include "src/core/i18n/translate.h"

namespace kivora::ui::settings {

DetailSizes detail_sizes(float content_width, float padding) {
  // The page stops shrinking at 260 px: the height, the narrow flag and the columns all follow
  // this raised width.
  const float width = std::max(content_width - 2 * padding, 260.0f);
  DetailSizes sizes;
  sizes.banner_height = std::round(std::max(std::min(width * 9 / 16, 360.0f), 160.0f));
  sizes.narrow = width < 520;
  // Columns of 170 px with gaps of 8 inside the panel's padding.
  sizes.columns = std::max(1u, static_cast<uint32_t>(std::floor((std::max(width - 24, 170.0f) + 8) / 178)));
  return sizes;
}

DetailBanner detail_banner(uint8_t language, const app::DesignerCard& designer, bool signed_in, bool designer_in_use) {
  DetailBanner banner;
  // A locked designer gets the button only while nobody is signed in, and the designer in use
  // never gets it.
  banner.show_use = !designer.is_current && (!designer.locked || !signed_in);
  // The label is filled in even when show_use is false, so a caller has to look at the flag first.
  banner.button_label = i18n::tr(language, designer.locked ? "Sign in" : "Use this designer");
  if (designer.locked) {
    banner.note = signed_in
                      ? i18n::tr_format(language, "This designer is for {} members.", designer.tier_label.view())
                      : std::string(i18n::tr(language, "This designer is for members. Sign in on the Profile page."));
  } else if (!designer.is_current) {
    banner.note = i18n::tr(language, designer_in_use ? "Using this designer stops the wallpapers of the current one."
                                                     : "No designer is in use yet.");
  }
  return banner;
}

}  // namespace kivora::ui::settings
