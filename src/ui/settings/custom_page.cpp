/*
 * Builds the page where a signed-in user orders custom subscriptions and manages the existing
 * ones; a signed-out user gets a sign-in card instead. Each render gathers its inputs in one
 * struct, and the builders below read from that alone. What is selected, busy or failed comes from
 * the snapshot, while the pickers are long-lived objects of the settings view that are synced to
 * the snapshot before they are drawn. Clicks go to the shared state and show up in a later
 * snapshot.
 */
#include <algorithm>
#include <span>
#include <utility>

#include "framework/app/app.h"
#include "framework/app/context.h"
#include "framework/elements/div/div.h"
#include "framework/window/stateless_view.h"
#include "framework/window/window.h"
#include "kit/button/button.h"
#include "kit/layout/flex.h"
#include "kit/layout/style_ops.h"
#include "kit/select/select.h"
#include "kit/spinner/spinner.h"
#include "kit/theme/rgb.h"
#include "src/app/ui_snapshot.h"
#include "src/core/i18n/translate.h"
#include "src/ui/components/command_clicks.h"
#include "src/ui/components/component_style.h"
#include "src/ui/components/text_builders.h"
#include "src/ui/settings/custom_page_cards.h"
#include "src/ui/settings/custom_page_layout.h"
#include "src/ui/settings/custom_source_choices.h"
#include "src/ui/settings/custom_subscription_row.h"
#include "src/ui/settings/page_builders.h"
#include "src/ui/settings/page_layout.h"
#include "src/ui/settings/settings_view.h"
#include "src/ui/state/ui_store.h"
#include "src/ui/theme/theme_colors.h"

namespace kivora::ui::settings {
namespace {

using brix::Length;
using brix::Pixels;

// Used at two opacities in the message box, for the border and for the fill.
constexpr uint32_t kErrorRed = 0xEF4444;

// Everything one render of the page reads.
struct CustomPageInputs {
  // The page and the account are references to objects of the current render, so this struct must
  // not be kept or captured by a click handler. Handlers take the shared pointer instead.
  const PageContext& page;
  const app::AccountView& account;
  CustomPageLayout layout;
  uint8_t language;
  bool signed_in;

  const app::UiSnapshot& snapshot() const { return page.snapshot; }
  const ThemeColors& colors() const { return page.colors; }
  const std::shared_ptr<app::AppShared>& shared() const { return page.view.shared; }
  brix::App& app() const { return page.cx.app(); }
};

// The title row stays outside the scrolling area, so the refresh button remains in reach however
// far the page is scrolled.
brix::Div header(const CustomPageInputs& in) {
  brix::Div row = brix_kit::h_flex();
  brix::StyleRefinement& style = row.style();
  style.size.width = Length::fraction(1);
  style.padding.left = style.padding.right = brix::DefiniteLength::pixels(in.page.side_padding);
  style.padding.top = brix::DefiniteLength::pixels(28);
  style.padding.bottom = brix::DefiniteLength::pixels(8);
  brix_kit::set_gap(style, Pixels(12));
  style.justify_content = brix::AlignContent::SpaceBetween;

  brix::Div title;
  components::share_remaining_room(title.style());
  title = std::move(title).child(brix::AnyElement(
      components::page_title(components::translated(in.language, "Custom subscriptions"), in.colors().text)));
  row = std::move(row).child(brix::AnyElement(std::move(title)));
  // Signed out there is no account to reload, so the row ends with the title.
  if (!in.signed_in) return row;

  const bool busy = in.snapshot().custom_busy;
  brix::Div actions = brix_kit::h_flex();
  // The actions keep their full width, and the title gives way when the window is narrow.
  actions.style().flex_shrink = 0;
  brix_kit::set_gap(actions.style(), Pixels(8));
  if (busy) {
    actions = std::move(actions).child(
        brix::AnyElement(brix_kit::Spinner("custom-busy-spinner").color(in.colors().accent).render(in.app())));
  }
  // The button is disabled while a request runs, so a second reload can't be started from here
  // until a snapshot says that the first has ended.
  brix_kit::Button refresh = brix_kit::Button("custom-refresh-cat")
                                 .label(components::translated(in.language, "Refresh now"))
                                 .secondary()
                                 .disabled(busy)
                                 .on_click(components::reload_account_click(in.shared()));
  actions = std::move(actions).child(brix::AnyElement(std::move(refresh).render(in.app())));
  return std::move(row).child(brix::AnyElement(std::move(actions)));
}

// Turns a card into an element that can be put among a column's children. The parameter hides the
// function's own name inside the body.
brix::AnyElement card(components::SettingsCard card, brix::Window& window) {
  return brix::stateless_view(std::move(card), window);
}

// The last failure of a request, as the service or the client worded it.
brix::Div message_box(const brix::SharedString& message, const ThemeColors& colors) {
  brix::Div box = components::text_box(message, 12, 17, colors.text);
  brix::StyleRefinement& style = box.style();
  style.size.width = Length::fraction(1);
  brix_kit::set_radius(style, Pixels(6));
  // The border has 40% opacity and the fill about 10% (26 / 255), so the text on top stays
  // readable in both light and dark themes.
  brix_kit::set_border(style, Pixels(1), brix_kit::rgb(kErrorRed, 0.4f));
  brix_kit::set_background(style, brix_kit::rgb(kErrorRed, 26 / 255.0f));
  brix_kit::set_padding(style, Pixels(10), Pixels(10));
  return box;
}

// Puts a translated caption above a picker. The select is handed over by a copy made for this
// frame, while the view keeps the one it syncs.
brix::Div picker(const CustomPageInputs& in, std::string_view label, const ChoiceSelect& select) {
  brix::Div column = brix_kit::v_flex();
  brix_kit::set_gap(column.style(), Pixels(4));
  return std::move(column)
      .child(brix::AnyElement(components::hint_text(components::translated(in.language, label), in.colors())))
      .child(brix_kit::Select<ChoiceItem>(select).render(in.page.window, in.app()));
}

// The first two pickers have fixed widths from the page layout and may not shrink; the resolution
// picker takes what is left of the row.
brix::Div pickers_row(const CustomPageInputs& in) {
  SettingsView& view = in.page.view;
  // The three selects are dereferenced without a test, so the view must have created them before
  // this page is drawn.
  brix::Div artist = picker(in, "AI Artist", *view.custom_artist_select);
  artist.style().size.width = Length::pixels(in.layout.artist_picker_width);
  artist.style().flex_shrink = 0;
  brix::Div aspect = picker(in, "Aspect ratio", *view.custom_aspect_select);
  aspect.style().size.width = Length::pixels(in.layout.aspect_picker_width);
  aspect.style().flex_shrink = 0;
  brix::Div resolution = picker(in, "Resolution", *view.custom_resolution_select);
  components::share_remaining_room(resolution.style());

  brix::Div row = brix_kit::h_flex();
  row.style().size.width = Length::fraction(1);
  brix_kit::set_gap(row.style(), Pixels(10));
  return std::move(row)
      .child(brix::AnyElement(std::move(artist)))
      .child(brix::AnyElement(std::move(aspect)))
      .child(brix::AnyElement(std::move(resolution)));
}

// Lays the news sources out as rows of cells below a caption.
brix::Div sources_column(const CustomPageInputs& in) {
  brix::Div grid = brix_kit::v_flex();
  grid.style().size.width = Length::fraction(1);
  brix_kit::set_gap(grid.style(), Pixels(6));
  const std::span<const app::CustomSourceRow> sources(in.snapshot().custom_sources);
  const size_t columns = in.layout.source_columns;
  // Cuts the sources into rows of `columns`. Seven sources in three columns start rows at 0, 3 and
  // 6, the last holding one source. The column count must be at least 1, or the loop would not
  // advance.
  for (size_t start = 0; start < sources.size(); start += columns) {
    // The row gets the column count as well as its part of the list, because the last part may be
    // shorter than a full row.
    grid.children().push_back(brix::AnyElement(
        custom_source_choice_row(sources.subspan(start, std::min(columns, sources.size() - start)), in.snapshot(),
                                 in.shared(), in.colors(), in.language, columns, in.page.window, in.app())));
  }
  brix::Div column = brix_kit::v_flex();
  column.style().size.width = Length::fraction(1);
  brix_kit::set_gap(column.style(), Pixels(6));
  return std::move(column)
      .child(brix::AnyElement(
          components::hint_text(components::translated(in.language, "News sources (multi-select)"), in.colors())))
      .child(brix::AnyElement(std::move(grid)));
}

// Sums up the order and offers the button that sends it. The counts and the cost come ready from
// the snapshot, so nothing is priced here.
brix::Div order_footer(const CustomPageInputs& in) {
  const app::UiSnapshot& snapshot = in.snapshot();
  brix::Div row = brix_kit::h_flex();
  row.style().size.width = Length::fraction(1);
  brix_kit::set_gap(row.style(), Pixels(12));
  row.style().justify_content = brix::AlignContent::SpaceBetween;
  // The values fill the braces in order: 3 selected, 1 free and a cost label of "4" read "3
  // selected (1 free) · est. ~4 pts/day" in English.
  brix::SharedString line(i18n::tr_format(in.language, "{} selected ({} free) · est. ~{} pts/day",
                                          snapshot.custom_selected_count, snapshot.custom_free_count,
                                          snapshot.custom_cost_label.view()));
  brix_kit::Button submit = brix_kit::Button("custom-submit-batch")
                                .label(components::translated(in.language, "Subscribe selected"))
                                .primary()
                                .disabled(snapshot.custom_selected_count < 1 || snapshot.custom_busy)
                                .on_click(components::subscribe_selected_click(in.shared()));
  return std::move(row)
      .child(brix::AnyElement(components::hint_text(std::move(line), in.colors())))
      .child(brix::AnyElement(std::move(submit).render(in.app())));
}

// The order form: the pickers, the sources and the footer, inside one bordered box below a section
// title.
brix::Div add_section(const CustomPageInputs& in) {
  const ThemeColors& colors = in.colors();
  brix::Div order = brix_kit::v_flex();
  brix::StyleRefinement& style = order.style();
  style.size.width = Length::fraction(1);
  brix_kit::set_background(style, colors.card_background);
  brix_kit::set_border(style, Pixels(1), colors.border);
  brix_kit::set_radius(style, Pixels(8));
  brix_kit::set_padding(style, Pixels(14), Pixels(14));
  brix_kit::set_gap(style, Pixels(12));
  order = std::move(order)
              .child(brix::AnyElement(pickers_row(in)))
              .child(brix::AnyElement(sources_column(in)))
              .child(brix::AnyElement(order_footer(in)));

  brix::Div section = brix_kit::v_flex();
  section.style().size.width = Length::fraction(1);
  section.style().padding.top = brix::DefiniteLength::pixels(8);
  brix_kit::set_gap(section.style(), Pixels(8));
  return std::move(section)
      .child(brix::AnyElement(
          components::section_title(components::translated(in.language, "Add custom subscriptions"), colors.text)))
      .child(brix::AnyElement(std::move(order)));
}

// Lists the subscriptions the user already has. It is drawn even when the order form is hidden, so
// existing ones can still be seen then.
brix::Div subscriptions_section(const CustomPageInputs& in) {
  const app::UiSnapshot& snapshot = in.snapshot();
  brix::Div section = brix_kit::v_flex();
  section.style().size.width = Length::fraction(1);
  section.style().padding.top = brix::DefiniteLength::pixels(12);
  brix_kit::set_gap(section.style(), Pixels(8));
  section = std::move(section).child(brix::AnyElement(
      components::section_title(components::translated(in.language, "My custom subscriptions"), in.colors().text)));
  // With no subscriptions, a card worded for the account takes the place of the list.
  if (snapshot.custom_subscriptions.empty())
    return std::move(section).child(card(custom_empty_card(in.account, in.language), in.page.window));

  brix::Div rows = brix_kit::v_flex();
  rows.style().size.width = Length::fraction(1);
  brix_kit::set_gap(rows.style(), Pixels(6));
  // Rows follow the order of the snapshot; nothing is sorted or filtered here.
  for (const app::CustomSubscriptionRow& entry : snapshot.custom_subscriptions) {
    rows.children().push_back(brix::AnyElement(
        custom_subscription_row(entry, in.colors(), in.language, in.shared(), snapshot, in.page.window, in.app())));
  }
  return std::move(section).child(brix::AnyElement(std::move(rows)));
}

// The pickers follow the view data every render, whether or not the form shows, so that it
// opens on what the coordinator chose.
void sync_pickers(const CustomPageInputs& in) {
  // Each picker has its own sync record in the view, which must stay paired with its select.
  // Mixing two of them up would compare one picker's labels with those of another.
  SettingsView& view = in.page.view;
  const app::UiSnapshot& snapshot = in.snapshot();
  brix::Window& window = in.page.window;
  SettingsView::sync_picker(*view.custom_artist_select, view.custom_artist_sync, snapshot.custom_designer_labels, true,
                            snapshot.custom_designer_index, window, in.page.cx);
  SettingsView::sync_picker(*view.custom_aspect_select, view.custom_aspect_sync, snapshot.custom_aspect_labels, true,
                            snapshot.custom_aspect_index, window, in.page.cx);
  SettingsView::sync_picker(*view.custom_resolution_select, view.custom_resolution_sync,
                            snapshot.custom_resolution_labels, true, snapshot.custom_resolution_index, window,
                            in.page.cx);
}

// All of these must hold: the user is signed in, there are artists to pick from, the service
// offers custom subscriptions, and the account may have at least one. A limit of 0 hides the form
// completely.
bool add_section_shown(const CustomPageInputs& in) {
  return in.signed_in && !in.snapshot().custom_designer_labels.empty() && in.snapshot().custom_available &&
         in.account.custom_subs_max > 0;
}

// Adds the cards for a signed-in account from top to bottom: points, the custom-only switch, a
// failure message if there is one, the order form if it may be shown, and the subscriptions.
void add_signed_in_content(brix::Div& column, const CustomPageInputs& in) {
  // Comes before the form is built, so the pickers are drawn with this frame's labels and choice,
  // not those of the last one.
  sync_pickers(in);
  const app::UiSnapshot& snapshot = in.snapshot();
  brix::Window& window = in.page.window;
  column.children().push_back(card(custom_points_card(in.account, in.language), window));
  column.children().push_back(card(custom_only_card(snapshot.custom_only_mode, in.language, in.shared()), window));
  // An empty message means that there is nothing to report, and the box is left out with its gap.
  if (!snapshot.custom_message.view().empty())
    column.children().push_back(brix::AnyElement(message_box(snapshot.custom_message, in.colors())));
  if (add_section_shown(in)) column.children().push_back(brix::AnyElement(add_section(in)));
  column.children().push_back(brix::AnyElement(subscriptions_section(in)));
}

// Builds everything below the header. The hint about prices comes first in both forms, so a
// signed-out user can read it before signing in.
brix::Div scrolling_column(const CustomPageInputs& in) {
  // Each form keeps its own scroll position.
  const char* id = in.signed_in ? "custom-page-scroll" : "custom-page-scroll-out";
  brix::Div column = brix_kit::v_flex().id(id);
  brix::StyleRefinement& style = column.style();
  style.size.width = Length::fraction(1);
  style.padding.left = style.padding.right = brix::DefiniteLength::pixels(in.page.side_padding);
  style.padding.bottom = brix::DefiniteLength::pixels(24);
  brix_kit::set_gap(style, Pixels(8));
  column = std::move(column).child(brix::AnyElement(components::hint_text(
      components::translated(
          in.language,
          "Pick an AI artist, aspect ratio, resolution, and news sources. Wallpapers are drawn on demand; 1K/2K "
          "costs 1 pt, 4K costs 3 pts, and free public overlaps cost 0 pts."),
      in.colors())));
  if (in.signed_in) {
    add_signed_in_content(column, in);
  } else {
    // The card gets a weak handle to the view, so it doesn't keep the settings view alive by
    // itself.
    column.children().push_back(card(custom_sign_in_card(in.language, in.page.cx.weak_entity()), in.page.window));
  }
  // The scroll area's id is derived from the column's, so it too differs between the signed-in and
  // the signed-out form.
  return page_scroll(in.page, brix::ElementId::named_child(id, "area"), brix::AnyElement(std::move(column)));
}

}  // namespace

// Entry point of the page: collects the inputs, then stacks the header above the scrolling column
// in a block that fills the page.
brix::AnyElement custom_page(const PageContext& page) {
  // The account is read once: the page shows one consistent account for the frame.
  const app::AccountView account = page.cx.app().read_entity(page.view.store).account;
  // The layout is computed for at least 280 pixels, so a very narrow window, or a width of 0,
  // can't yield pickers of no size. `account` is a local copy that `in` refers to, so it has to be
  // declared first and live until the page is built.
  const CustomPageInputs in{page, account, custom_page_layout(std::max(page.content_width, 280.0f), page.side_padding),
                            page.snapshot.language, account.signed_in};
  brix::Div root = brix_kit::v_flex();
  brix_kit::set_size(root.style(), Length::fraction(1), Length::fraction(1));
  return brix::AnyElement(
      std::move(root).child(brix::AnyElement(header(in))).child(brix::AnyElement(scrolling_column(in))));
}

}  // namespace kivora::ui::settings
