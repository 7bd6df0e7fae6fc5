/*
 * Marks a text's measurement as prepainted and stores its bounds, measuring it first if the layout
 * never did.
 */
#include "framework/elements/text/text_prepaint.h"

#include "framework/elements/text/text_measure.h"
#include "framework/text_system/text_misuse.h"
#include "framework/window/window.h"

namespace brix {

void prepaint_text_element(const TextLayout& layout, const Bounds<Pixels>& bounds, const SharedString& text,
                           Window& window) {
  // This borrow ends with the condition, so the measure below can write the cell.
  if (!layout->borrow()->has_value()) {
    report_text_misuse("text reached prepaint unmeasured; measured there as plain text", text.view());
    // Built on the same layout, so its measure fills the cell read below; no runs means one run of
    // the window's style.
    TextMeasure plain(layout, text, {}, window);
    if (bounds.size.width > Pixels(0)) {
      plain.measure_fast_text(
          {bounds.size.width, bounds.size.height},
          {AvailableSpace::definite(bounds.size.width.value), AvailableSpace::definite(bounds.size.height.value)},
          window.text_system());
    } else {
      plain.measure_fast_text({}, {AvailableSpace::max_content(), AvailableSpace::max_content()}, window.text_system());
    }
  }
  auto cell = layout->borrow_mut();
  if (!cell->has_value()) return;
  (*cell)->prepainted = true;
  (*cell)->bounds = bounds;
}

}  // namespace brix
