#pragma once

// The two style steps the widget's builders chain onto their elements: a list of box shadows,
// and the widget's one text style.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "framework/color/color.h"
#include "framework/style/style.h"

namespace kivora::ui::widget {

// What a text of the widget looks like besides its colour.
struct WidgetText {
  float size = 12;  // pixels
  bool bold = false;
  bool semibold = false;
  // None leaves the text's lines alone; 0 or 1 keeps it on one line cut with "…"; more clamps
  // it to that many lines.
  std::optional<uint32_t> lines;
};

// The refinement's shadows become `shadows`, the earlier list released.
void set_box_shadows(brix::StyleRefinement& style, std::vector<brix::BoxShadow> shadows);
// Font size, a line height of the size × 1.32 rounded to whole pixels (halves away from zero),
// the colour, weight 700 when bold, else 600 when semibold (else the inherited weight), and
// the line rule of `text.lines`.
void set_widget_text(brix::StyleRefinement& style, const WidgetText& text, brix::Hsla color);

// The same two steps on an element, handed back so that builder calls chain.
template <class Element>
Element with_box_shadows(Element element, std::vector<brix::BoxShadow> shadows) {
  set_box_shadows(element.style(), std::move(shadows));
  return element;
}
template <class Element>
Element widget_text_style(Element element, const WidgetText& text, brix::Hsla color) {
  set_widget_text(element.style(), text, color);
  return element;
}

}  // namespace kivora::ui::widget
