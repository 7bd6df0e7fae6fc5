/*
 * Lays out the frame of a settings page: a header block above and a scrolling column below, inside
 * a root that fills its parent. scrolling_page builds a title header and the column and passes
 * both to page_under_header, which wraps the column through page_scroll. A page with a header of
 * its own can start at page_under_header instead. The header lies outside the scroll area, so it
 * stays in place while the content moves.
 */
#include "src/ui/settings/page_layout.h"

#include <string>
#include <utility>

#include "framework/window/window.h"
#include "kit/layout/flex.h"
#include "kit/layout/style_ops.h"
#include "kit/scroll_area/scroll_area.h"
#include "src/app/ui_snapshot.h"
#include "src/core/i18n/translate.h"
#include "src/ui/components/text_builders.h"
#include "src/ui/settings/settings_view.h"
#include "src/ui/theme/theme_colors.h"

namespace kivora::ui::settings {
namespace {

using brix::DefiniteLength;
using brix::Length;

void pad_page_block(brix::StyleRefinement& style, float side, float top, float bottom) {
  style.padding.left = DefiniteLength::pixels(side);
  style.padding.right = DefiniteLength::pixels(side);
  style.padding.top = DefiniteLength::pixels(top);
  style.padding.bottom = DefiniteLength::pixels(bottom);
}

}  // namespace

brix::SharedString page_text(const PageContext& page, std::string_view english) {
  return brix::SharedString(std::string(i18n::tr(page.snapshot.language, english)));
}

// The title's 8 px below and the column's 8 px above add up, so the first element starts 16 px
// under the title block's content. The elements are moved out of the vector in their order.
brix::AnyElement scrolling_page(const PageContext& page, std::string_view title, const char* scroll_id,
                                std::vector<brix::AnyElement> content) {
  brix::Div header;
  header.style().size.width = Length::fraction(1);
  pad_page_block(header.style(), page.side_padding, 28, 8);
  header = std::move(header).child(brix::AnyElement(components::page_title(page_text(page, title), page.colors.text)));

  brix::Div column = brix_kit::v_flex();
  column.style().size.width = Length::fraction(1);
  pad_page_block(column.style(), page.side_padding, 8, 24);
  brix_kit::set_gap(column.style(), brix::Pixels(4));
  column.children().reserve(content.size());
  for (brix::AnyElement& element : content) column.children().push_back(std::move(element));

  return page_under_header(page, brix::AnyElement(std::move(header)), scroll_id, std::move(column));
}

brix::Div page_scroll(const PageContext& page, brix::ElementId id, brix::AnyElement content) {
  brix::Div scroll = brix_kit::ScrollArea(std::move(id), std::move(content)).render(page.window, page.cx.app());
  brix::StyleRefinement& scroll_style = scroll.style();
  // Growing from a zero basis takes the height the siblings leave. The zero minimum height further
  // down lets the area be shorter than its content; without it a long column could stretch the
  // page when it should scroll.
  scroll_style.flex_grow = 1;
  scroll_style.flex_shrink = 1;
  scroll_style.flex_basis = Length::pixels(0);
  scroll_style.size.width = Length::fraction(1);
  scroll_style.min_size.height = Length::pixels(0);
  return scroll;
}

brix::AnyElement page_under_header(const PageContext& page, brix::AnyElement header, const char* scroll_id,
                                   brix::Div column) {
  brix::Div scroll = page_scroll(page, brix::SharedString::from_static(scroll_id), brix::AnyElement(std::move(column)));
  brix::Div root = brix_kit::v_flex();
  brix_kit::set_size(root.style(), Length::fraction(1), Length::fraction(1));
  return brix::AnyElement(std::move(root).child(std::move(header)).child(brix::AnyElement(std::move(scroll))));
}

// Inside scrolling_page the column's 4 px gap comes on top of the padding, which makes 24 px to
// the element before and 6 px to the one after.
brix::AnyElement section_heading(const PageContext& page, std::string_view title) {
  brix::Div block;
  block.style().padding.top = DefiniteLength::pixels(20);
  block.style().padding.bottom = DefiniteLength::pixels(2);
  return brix::AnyElement(
      std::move(block).child(brix::AnyElement(components::section_title(page_text(page, title), page.colors.text))));
}

}  // namespace kivora::ui::settings
