#pragma once

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/elements/element.h"
#include "framework/elements/text/text_measure.h"
#include "framework/elements/text/text_prepaint.h"
#include "framework/support/arena.h"
#include "framework/text_system/text_layout.h"
#include "framework/text_system/window_text_system.h"
#include "framework/window/window.h"

namespace brix::testing {

// The text measured in the window's text style at a known width (unbounded without one) and
// prepainted at `origin` in the size it measured.
inline TextLayout laid_out_text(Window& window, std::string_view text, std::optional<float> width,
                                Point<Pixels> origin = {}, std::vector<TextRun> runs = {}) {
  TextLayout layout = new_text_layout();
  TextMeasure measure(layout, SharedString(text), std::move(runs), window);
  std::optional<Pixels> known;
  if (width) known = Pixels(*width);
  Size<Pixels> size = measure.measure_fast_text(
      {known, std::nullopt},
      {width ? AvailableSpace::definite(*width) : AvailableSpace::max_content(), AvailableSpace::max_content()},
      window.text_system());
  prepaint_text_element(layout, {origin, size}, SharedString(text), window);
  return layout;
}

// Lays out, prepaints and paints the element as the root of a frame of `width` × `height`
// into the window's next frame.
inline void draw_root(AnyElement root, float width, float height, Window& window, App& app) {
  root.prepaint_as_root({}, {AvailableSpace::definite(width), AvailableSpace::definite(height)}, window, app);
  root.paint(window, app);
}

}  // namespace brix::testing
