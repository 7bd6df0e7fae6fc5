#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/borrow_cell.h"
#include "framework/geometry/geometry.h"
#include "framework/layout/measured_text.h"
#include "framework/support/shared_string.h"
#include "framework/text_system/text_layout.h"
#include "framework/text_system/text_run.h"

namespace brix {

class App;
class Window;
class WindowTextSystem;
struct TextStyle;

// How one text element is measured in one frame: its text and runs in the text style, font
// size and line height in effect when it asked for its layout node. The layout engine keeps
// it in the node's measure function; its measures fill the element's layout cell.
class TextMeasure final : public MeasuredText {
 public:
  // The window's current text style resolved at the window's rem size, with the line height
  // snapped to whole device pixels.
  TextMeasure(TextLayout layout, SharedString text, std::vector<TextRun> runs, Window& window);
  ~TextMeasure();

  // The text's size at the known width or in the available width; the heights are not
  // looked at. A measure that cannot come out differently from the last one is answered
  // from the layout cell without shaping.
  Size<Pixels> measure_fast_text(const Size<std::optional<Pixels>>& known, const Size<AvailableSpace>& available,
                                 WindowTextSystem& text_system);

  Size<float> measure(const MeasureInput& input) override;
  LayoutAdoption adopt_previous_layout(MeasuredText& previous) override;
  void discard_layout() override;

  Pixels font_size() const { return font_size_; }
  Pixels line_height() const { return line_height_; }
  // The cell the measures fill now; adopting a layout may point it at a newer element's.
  TextLayout layout() const { return *layout_.borrow(); }

 private:
  // The paint of the two texts, when they are laid out alike.
  enum class Paint { Same, Different };
  // Whether the two texts are laid out alike and, if they are, painted alike.
  std::optional<Paint> compare(const TextMeasure& previous) const;

  SharedString text_;
  std::vector<TextRun> runs_;  // may be empty: one run of the style then
  std::shared_ptr<const TextStyle> style_;
  uint64_t font_generation_ = 0;
  Pixels font_size_;
  Pixels line_height_;
  // Borrowed while a measure runs, so that a measure from inside one stops the program.
  base::BorrowCell<TextLayout> layout_;
};

// Asks the window's layout engine for the text's leaf, keyed by the element being laid out;
// the engine keeps `measure` in the leaf's measure function.
LayoutId request_text_layout(Window& window, std::shared_ptr<TextMeasure> measure, App& app);

}  // namespace brix
