/*
 * Builds the designers page as a column with a header on top and, below it, either the scrolling
 * gallery or a single status line. The snapshot supplies the designers and the flags that choose
 * between the two. For the gallery, the grid's column count and tile size are worked out from the
 * page width, and the designers are then cut into rows of that many tiles. Everything is rebuilt
 * from the page context at each call, and no state is kept here.
 */
#include <string>
#include <utility>

#include "framework/app/context.h"
#include "framework/elements/div/div.h"
#include "kit/layout/flex.h"
#include "kit/layout/style_ops.h"
#include "kit/spinner/spinner.h"
#include "src/app/ui_snapshot.h"
#include "src/core/i18n/translate.h"
#include "src/ui/components/component_style.h"
#include "src/ui/components/text_builders.h"
#include "src/ui/settings/designer_tile.h"
#include "src/ui/settings/gallery_grid.h"
#include "src/ui/settings/page_builders.h"
#include "src/ui/settings/page_layout.h"
#include "src/ui/settings/settings_view.h"
#include "src/ui/theme/theme_colors.h"

namespace kivora::ui::settings {
namespace {

using brix::Length;
using brix::Pixels;

// The English text is the lookup key; the result is copied into a string that the shared string
// then owns.
brix::SharedString gallery_text(uint8_t language, std::string_view english) {
  return brix::SharedString(std::string(i18n::tr(language, english)));
}

// A full-width column between the page's side paddings.
brix::Div padded_column(const PageContext& page, float top, float bottom, float gap) {
  brix::Div column = brix_kit::v_flex();
  brix::StyleRefinement& style = column.style();
  style.size.width = Length::fraction(1);
  style.padding.top = brix::DefiniteLength::pixels(top);
  style.padding.left = style.padding.right = brix::DefiniteLength::pixels(page.side_padding);
  style.padding.bottom = brix::DefiniteLength::pixels(bottom);
  brix_kit::set_gap(style, Pixels(gap));
  return column;
}

brix::Div gallery_header(const PageContext& page) {
  const uint8_t language = page.snapshot.language;
  brix::Div header = padded_column(page, 28, 10, 8);
  brix::Div explanation = components::text_box(
      gallery_text(language, "Pick the designer whose wallpapers you want. One designer is used at a time."), 14, 20,
      page.colors.text_tertiary);
  return std::move(header)
      .child(brix::AnyElement(components::page_title(gallery_text(language, "Designers"), page.colors.text)))
      .child(brix::AnyElement(std::move(explanation)));
}

// Cuts the list into rows: 7 designers in 3 columns start rows at 0, 3 and 6, and the last row
// holds one tile. The grid must have at least one column, or the outer loop would never advance.
// Tiles get a fixed size, so a short last row is not stretched.
brix::Div gallery_rows(const PageContext& page, const GalleryGrid& grid) {
  brix::Div column = padded_column(page, 8, 28, kGalleryGap);
  const std::vector<app::DesignerCard>& designers = page.snapshot.designers;
  for (size_t start = 0; start < designers.size(); start += grid.columns) {
    brix::Div row = brix_kit::h_flex();
    row.style().size.width = Length::fraction(1);
    brix_kit::set_gap(row.style(), Pixels(kGalleryGap));
    // The index runs on across rows instead of restarting, because each tile derives its element
    // ids from it and they must differ within the gallery.
    for (size_t index = start; index < std::min(start + grid.columns, designers.size()); ++index)
      row = std::move(row).child(brix::AnyElement(
          designer_tile(page.view, index, designers[index], page.snapshot.designer_previews, grid.tile_width,
                        grid.tile_height, page.snapshot.language, page.colors, page.window, page.cx)));
    column = std::move(column).child(brix::AnyElement(std::move(row)));
  }
  return column;
}

// The grid is computed from the same side padding that the rows' column applies, so the tiles and
// gaps are sized for the room that is really left.
brix::Div gallery_scroll(const PageContext& page) {
  return page_scroll(page, "designers-gallery-scroll",
                     brix::AnyElement(gallery_rows(page, gallery_grid(page.content_width, page.side_padding))));
}

// No designers yet: loading while a refresh runs, else the reason there are none.
brix::Div loading_line(const PageContext& page) {
  // This flag decides both the spinner and the wording, so the failure text never appears beside a
  // spinner.
  const bool refreshing = page.snapshot.refresh_running;
  brix::Div row = brix_kit::h_flex();
  brix::StyleRefinement& style = row.style();
  style.padding.left = style.padding.right = brix::DefiniteLength::pixels(page.side_padding);
  style.padding.top = brix::DefiniteLength::pixels(12);
  brix_kit::set_gap(style, Pixels(12));
  if (refreshing)
    row = std::move(row).child(brix::AnyElement(brix_kit::Spinner("designers-loading-spinner").render(page.cx.app())));
  brix::Div text = components::text_box(
      gallery_text(page.snapshot.language, refreshing ? "Loading designers…"
                                                      : "Designers could not be loaded. Check the connection and "
                                                        "refresh."),
      14, 20, page.colors.text);
  // The text takes the width left over by the spinner and the paddings.
  components::share_remaining_room(text.style());
  return std::move(row).child(brix::AnyElement(std::move(text)));
}

}  // namespace

// The choice rests on the snapshot's flag and not on the list's length. The header is added
// outside the scroll box, so it stays in place while the gallery scrolls.
brix::AnyElement designers_gallery_page(const PageContext& page) {
  brix::Div column = brix_kit::v_flex().id("designers-page");
  brix_kit::set_size(column.style(), Length::fraction(1), Length::fraction(1));
  column = std::move(column).child(brix::AnyElement(gallery_header(page)));
  if (page.snapshot.has_designers)
    return brix::AnyElement(std::move(column).child(brix::AnyElement(gallery_scroll(page))));
  return brix::AnyElement(std::move(column).child(brix::AnyElement(loading_line(page))));
}

}  // namespace kivora::ui::settings
