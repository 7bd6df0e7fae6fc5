/*
 * Builds the settings pages' texts by handing fixed sizes, line heights and weights to `text_box`;
 * only the page title is also kept on one line.
 */
#include "src/ui/components/text_builders.h"

#include <utility>

#include "src/core/i18n/translate.h"
#include "src/ui/components/component_style.h"

namespace kivora::ui::components {

brix::SharedString translated(uint8_t language, std::string_view english) {
  return brix::SharedString::from_static(i18n::tr(language, english));
}

brix::Div page_title(brix::SharedString text, brix::Hsla color) {
  brix::Div box = text_box(std::move(text), 28, 36, color, kSemibold);
  keep_on_one_line(box.style());
  return box;
}

brix::Div section_title(brix::SharedString text, brix::Hsla color) {
  return text_box(std::move(text), 14, 20, color, kSemibold);
}

// No weight is passed, unlike for the titles, so the hint takes on the surrounding one.
brix::Div hint_text(brix::SharedString text, const ThemeColors& colors) {
  return text_box(std::move(text), 12, 17, colors.text_secondary);
}

}  // namespace kivora::ui::components
