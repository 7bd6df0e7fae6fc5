#pragma once

// What a designer's page decides before it builds anything: the banner's height, whether the
// page is narrow and how many source columns fit, from its width; and from the designer and
// the account, whether the banner offers its button, with which label, and the note under it.

#include <cstdint>
#include <string>

#include "src/app/designer_view.h"

namespace kivora::ui::settings {

struct DetailSizes {
  float banner_height = 0;
  bool narrow = false;  // the preset block stacks its rows
  uint32_t columns = 1;
};

// From the width the window gives the page and the page's side padding.
DetailSizes detail_sizes(float content_width, float padding);

struct DetailBanner {
  // The button at the banner's bottom right; it reads `button_label`.
  bool show_use = false;
  std::string button_label;
  std::string note;  // empty for none
};

// A members-only designer never offers itself: signed in, the note names its tier; signed
// out, the button leads to signing in.
DetailBanner detail_banner(uint8_t language, const app::DesignerCard& designer, bool signed_in, bool designer_in_use);

}  // namespace kivora::ui::settings
