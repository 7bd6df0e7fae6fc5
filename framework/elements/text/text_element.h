#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "framework/elements/element.h"
#include "framework/support/shared_string.h"
#include "framework/text_system/text_layout.h"
#include "framework/text_system/text_run.h"
#include "framework/text_system/text_style.h"

namespace brix {

// How a highlighted range differs from the text around it; what it leaves unset stays.
struct HighlightStyle {
  std::optional<Hsla> color;  // laid over the text's colour
  std::optional<FontWeight> font_weight;
  std::optional<FontStyle> font_style;
  std::optional<Hsla> background_color;
  std::optional<UnderlineStyle> underline;
  std::optional<StrikethroughStyle> strikethrough;
  // How far the range fades out: 0 keeps it, 1 makes it transparent.
  std::optional<float> fade_out;
};

// A byte range of a text and its highlight.
struct TextHighlight {
  size_t start = 0;
  size_t end = 0;
  HighlightStyle style;
};

// A text: of the window's text style where it stands, or in styled runs given outright or
// made from highlighted ranges over that style.
class StyledText {
 public:
  using RequestLayoutState = TextLayout;
  using PrepaintState = std::monostate;

  explicit StyledText(SharedString text) : text_(std::move(text)) {}

  // Runs that cover the text exactly, on character boundaries; anything else stops the
  // program with "invalid text run".
  StyledText&& with_runs(std::vector<TextRun> runs) &&;
  // Ranges in text order that do not overlap.
  StyledText&& with_highlights(std::vector<TextHighlight> highlights) && {
    highlights_ = std::move(highlights);
    return std::move(*this);
  }

  const SharedString& text() const { return text_; }

  std::optional<ElementId> id() const { return std::nullopt; }
  std::pair<LayoutId, TextLayout> request_layout(const std::optional<GlobalElementId>&, ElementWindow& window,
                                                 App& app);
  std::monostate prepaint(const std::optional<GlobalElementId>&, Bounds<Pixels> bounds, TextLayout& layout,
                          ElementWindow& window, App& app);
  void paint(const std::optional<GlobalElementId>&, Bounds<Pixels> bounds, TextLayout& layout, std::monostate&,
             ElementWindow& window, App& app);

 private:
  SharedString text_;
  std::optional<std::vector<TextRun>> runs_;
  std::vector<TextHighlight> highlights_;
};

// A plain string as an element.
inline AnyElement text(SharedString string) { return AnyElement(StyledText(std::move(string))); }

// Stops the program with "invalid text run" unless the runs cover the text exactly, each
// ending on a character boundary; runs of no length may stand anywhere.
void check_text_runs(std::string_view text, std::span<const TextRun> runs);

// The runs of a text over `style` with its highlighted ranges.
std::vector<TextRun> highlighted_runs(std::string_view text, const TextStyle& style,
                                      std::span<const TextHighlight> highlights);

}  // namespace brix
