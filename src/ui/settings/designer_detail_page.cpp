/*
 * Builds the page of one designer: a header with the way back, and under it a scrolling body with
 * the banner, a note and the designer's sources. designer_detail_page measures the page, has
 * detail_banner decide on the button and the note, and picks out the designer's rows; the helpers
 * above it turn these into elements. What the page remembers lies in SettingsView: the open
 * designer, the open flyout, the preset editor and the hover flag. Handlers reach the view through
 * a weak handle and change that state for the next render, while choosing a designer goes to the
 * shared state instead.
 */
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/app/app.h"
#include "framework/app/context.h"
#include "framework/window/stateless_view.h"
#include "framework/window/window.h"
#include "kit/button/button.h"
#include "kit/icon/icon.h"
#include "kit/icon/icon_set.h"
#include "kit/layout/flex.h"
#include "kit/layout/style_ops.h"
#include "kit/motion/spring.h"
#include "kit/theme/rgb.h"
#include "src/app/ui_snapshot.h"
#include "src/core/i18n/translate.h"
#include "src/ui/components/badges.h"
#include "src/ui/components/component_style.h"
#include "src/ui/components/source_group_cards.h"
#include "src/ui/components/text_builders.h"
#include "src/ui/glue/view_update.h"
#include "src/ui/settings/designer_cover.h"
#include "src/ui/settings/designer_detail_layout.h"
#include "src/ui/settings/page_builders.h"
#include "src/ui/settings/page_layout.h"
#include "src/ui/settings/settings_view.h"
#include "src/ui/settings/source_chip_grid.h"
#include "src/ui/settings/source_presets.h"
#include "src/ui/state/source_actions.h"
#include "src/ui/state/ui_store.h"
#include "src/ui/widget/style_ops.h"
#include "src/ui/widget/widget_builders.h"

namespace kivora::ui::settings {
namespace {

using brix::Length;
using brix::Pixels;

// Drives the page's entry: the value it moves toward 1 sets the body's opacity and how far the
// body still has to rise.
const brix_kit::SpringSettings kDetailEnterSpring{0.240f, 0.86f, 0.002f};

// The back link, a chevron and the designer's title in one row. It is 73 px high when the title
// takes a single 36 px line: 24 above, 36 of text, 12 below and 1 of border.
brix::Div header_bar(const PageContext& page, const app::DesignerCard& designer) {
  const ThemeColors& colors = page.colors;
  brix::Div back = components::text_box(brix::SharedString::from_static(i18n::tr(page.snapshot.language, "Designers")),
                                        28, 36, colors.text_secondary, components::kSemibold);
  back = std::move(back).id("breadcrumb-designers-back");
  back.style().mouse_cursor = components::kPointingHand;
  brix::StyleRefinement hovered;
  hovered.text.color = colors.text;
  back = std::move(back)
             .hover(std::move(hovered))
             .on_click([view = page.cx.weak_entity()](const brix::ClickEvent&, brix::ElementWindow&, brix::App& app) {
               (void)glue::update_weak(view, app, [](SettingsView& v, brix::Context<SettingsView>& cx) {
                 // The page is left by clearing open_designer, and what belongs to it goes in the
                 // same update. A flyout id left behind would still count as open, and a preset
                 // editor left running would bring the preset block back as soon as the designer
                 // in use is opened again.
                 v.open_designer.reset();
                 v.active_item_id.reset();
                 v.active_item_bounds.reset();
                 v.preset_editor = PresetEditor::Closed;
                 cx.notify();
               });
             });

  brix::Div title_box;
  title_box.style().flex_grow = 1;
  title_box.style().flex_shrink = 1;
  // A basis of 0 together with a minimum width of 0 gives the title whatever the link and the
  // chevron leave, and lets it become narrower than its text instead of widening the bar.
  title_box.style().flex_basis = Length::fraction(0);
  title_box.style().min_size.width = Length::pixels(0);
  title_box = std::move(title_box).child(brix::AnyElement(components::page_title(designer.title, colors.text)));

  brix::Div bar = brix_kit::h_flex();
  brix::StyleRefinement& style = bar.style();
  style.size.width = Length::fraction(1);
  style.padding.left = style.padding.right = brix::DefiniteLength::pixels(page.side_padding);
  style.padding.top = brix::DefiniteLength::pixels(24);
  style.padding.bottom = brix::DefiniteLength::pixels(12);
  brix_kit::set_gap(style, Pixels(12));
  style.border_widths.bottom = brix::AbsoluteLength::pixels(1);
  style.border_color = colors.border;
  return std::move(bar)
      .child(brix::AnyElement(std::move(back)))
      .child(brix::AnyElement(brix_kit::Icon(brix::SharedString::from_static(brix_kit::icons::kChevronRight))
                                  .color(colors.text_secondary)
                                  .render(page.cx.app())))
      .child(brix::AnyElement(std::move(title_box)));
}

// The button in the banner's corner, built only when detail_banner sets show_use. Its handler owns
// copies of the name and the lock flag, because it runs at a click, after the card and page
// references of this render may be gone. The flag is thus the one the label was chosen by.
brix::Div use_button(const PageContext& page, const app::DesignerCard& designer, std::string label) {
  brix::Div button =
      brix_kit::Button("banner-use-designer-btn")
          .label(brix::SharedString(std::move(label)))
          .primary()
          .on_click([view = page.cx.weak_entity(), shared = page.view.shared, name = std::string(designer.name.view()),
                     locked = designer.locked](const brix::ClickEvent&, brix::ElementWindow&, brix::App& app) {
            // A members-only designer is offered to the signed-out only, and leads them to
            // signing in.
            if (locked) {
              (void)glue::update_weak(view, app, [](SettingsView& v, brix::Context<SettingsView>& cx) {
                // Only the page changes here; the designer is not put in use, so after signing in
                // the user has to choose it again.
                v.set_page(SettingsPage::Profile, cx);
              });
              return;
            }
            // Without shared state the click does nothing.
            if (shared) state::use_designer(*shared, name);
          })
          .render(page.cx.app());
  // Placed absolutely, so that the button takes no room in the banner's layout; the cover keeps
  // its footer text away from it through right_reserve.
  brix::Div corner;
  corner.style().position = brix::Position::Absolute;
  corner.style().inset.right = Length::pixels(20);
  corner.style().inset.bottom = Length::pixels(16);
  // The press is the button's: the cover under it never sees it.
  return std::move(corner)
      .on_mouse<brix::MouseDownEvent>(widget::keep_left_press())
      .child(brix::AnyElement(std::move(button)));
}

// Stacks the banner's layers in the order they are added: the cover, then the badge or the button,
// then the ring. The badge and the button never appear together, as show_use requires that the
// designer is not in use.
brix::Div banner(const PageContext& page, const app::DesignerCard& designer, const DetailBanner& choice, float height) {
  const ThemeColors& colors = page.colors;
  // The positions are kept by designer name and shared with the gallery tile. A designer without
  // an entry yet starts at its first wallpaper.
  auto position = page.view.preview_index.find(designer.name);
  CoverInputs cover;
  cover.id_prefix = "detail-banner";
  cover.designer = designer.name;
  // The previews of all designers stand in one list; start and count mark out this designer's run
  // in it.
  cover.previews = page.snapshot.designer_previews;
  cover.start = designer.preview_start;
  cover.count = designer.preview_count;
  cover.position = position == page.view.preview_index.end() ? 0 : position->second;
  // This is the flag the hover handler below writes, so the arrows appear with the render that its
  // notify brings about.
  cover.hovered = page.view.designer_busy;
  cover.title_size = 18;
  // The button's room at the footer's right.
  cover.right_reserve = choice.show_use ? 172 : 0;
  cover.language = page.snapshot.language;

  brix::Div box = brix::div().id("designer-detail-banner");
  brix::StyleRefinement& style = box.style();
  brix_kit::set_size(style, Length::fraction(1), Length::pixels(height));
  brix_kit::set_radius(style, Pixels(8));
  // The cover fills the box and leaves the outer edge to its host, so the box has to cut off what
  // goes beyond it.
  style.overflow = {brix::Overflow::Hidden, brix::Overflow::Hidden};
  // Makes the box the reference for the absolute corners of the badge and the button.
  style.position = brix::Position::Relative;
  style.flex_shrink = 0;
  widget::set_box_shadows(
      style,
      {brix::BoxShadow{brix_kit::black(colors.is_dark ? 0.24f : 0.10f), {Pixels(0), Pixels(2)}, Pixels(6), Pixels(0)}});
  // The banner's hover holds the preview rotation and shows the cover's arrows.
  box = std::move(box)
            .on_hover([view = page.cx.weak_entity()](bool hovered, brix::ElementWindow&, brix::App& app) {
              (void)glue::update_weak(view, app, [hovered](SettingsView& v, brix::Context<SettingsView>& cx) {
                // Set on entering and cleared on leaving. If it stayed set, the rotation would
                // remain held after the pointer had gone.
                v.designer_busy = hovered;
                cx.notify();
              });
            })
            .child(brix::AnyElement(designer_cover(cover, colors, page.window, page.cx)));
  if (designer.is_current) {
    brix::Div corner;
    corner.style().position = brix::Position::Absolute;
    corner.style().inset.top = Length::pixels(16);
    corner.style().inset.right = Length::pixels(16);
    box = std::move(box).child(brix::AnyElement(std::move(corner).child(
        brix::AnyElement(components::current_badge(page.snapshot.language, colors, page.cx.app())))));
  }
  // Added after the cover so that it lies above it and gets the press first.
  if (choice.show_use) box = std::move(box).child(brix::AnyElement(use_button(page, designer, choice.button_label)));
  // The ring comes last, or the cover would hide it. It is the faint white one even for the
  // designer in use, which the badge already marks.
  return std::move(box).child(brix::AnyElement(designer_ring(false, colors)));
}

// The heading over the sources. The hint to pick some is added only for the designer in use, as
// the sources below can be selected only then.
brix::Div sources_header(const PageContext& page, const app::DesignerCard& designer) {
  const uint8_t language = page.snapshot.language;
  brix::Div header = brix_kit::v_flex();
  header.style().padding.top = brix::DefiniteLength::pixels(20);
  header.style().padding.bottom = brix::DefiniteLength::pixels(10);
  brix_kit::set_gap(header.style(), Pixels(2));
  header = std::move(header).child(brix::AnyElement(
      components::section_title(brix::SharedString::from_static(i18n::tr(language, "Sources")), page.colors.text)));
  if (!designer.is_current) return header;
  return std::move(header).child(brix::AnyElement(components::hint_text(
      brix::SharedString::from_static(i18n::tr(language, "Pick the news sources you want.")), page.colors)));
}

// Shows the sources in one of two forms: a column of collapsible cards, one per group, or a single
// panel with all chips. Both draw their chips through source_chip_grid with the same column count.
brix::AnyElement sources_area(const PageContext& page, const app::DesignerCard& designer, uint32_t columns,
                              std::span<const app::SourceRow> sources) {
  std::vector<components::SourceGroup> groups;
  for (const app::SourceGroupHeader& header : page.snapshot.designer_groups) {
    // The snapshot lists the groups of all designers together; those of this one are kept in their
    // order.
    if (header.designer != designer.name) continue;
    groups.push_back({header.designer, header.group_key, header.title, header.description, header.channel_count,
                      header.subscribed_count, header.toggled});
  }
  const ThemeColors& colors = page.colors;
  // has_groups alone is not enough: with no matching header there would be no card, and the
  // sources would vanish. The panel then shows them ungrouped.
  if (designer.has_groups && !groups.empty()) {
    components::SourceGroupInputs inputs;
    inputs.language = page.snapshot.language;
    inputs.selectable = designer.is_current;
    // The cards get every source of the designer; chip_grid is later given only the rows of one
    // group.
    inputs.sources = sources;
    inputs.shared = page.view.shared;
    inputs.update_listing = [view = page.cx.weak_entity()](brix::App& app, brix::FunctionRef<void()> toggle) {
      (void)glue::update_weak(view, app, [&](SettingsView& v, brix::Context<SettingsView>& cx) {
        // Opening or closing a group moves the chips, so an open flyout would no longer stand by
        // its chip. It is closed in the same update as the toggle, and one notify covers both. If
        // the view is gone, the toggle does not run either.
        v.active_item_id.reset();
        toggle();
        cx.notify();
      });
    };
    inputs.chip_grid = [&page, columns, current = designer.is_current](std::span<const app::SourceRow> in_group) {
      return source_chip_grid(page.view, in_group, columns, current, page.colors, page.window, page.cx);
    };
    brix::Div column = brix_kit::v_flex();
    column.style().size.width = Length::fraction(1);
    brix_kit::set_gap(column.style(), Pixels(10));
    // Each card is moved into its view; the list is a temporary that lives until the loop ends.
    for (components::CollapsibleGroupCard& card : components::source_group_cards(groups, inputs))
      column = std::move(column).child(brix::stateless_view(std::move(card), page.window));
    return brix::AnyElement(std::move(column));
  }

  brix::Div panel = brix_kit::v_flex();
  brix::StyleRefinement& style = panel.style();
  style.size.width = Length::fraction(1);
  brix_kit::set_radius(style, Pixels(6));
  brix_kit::set_border(style, Pixels(1), colors.border);
  brix_kit::set_background(style, colors.inset_background);
  // These 12 px on each side are the 24 that detail_sizes takes off the width before it counts
  // columns. A change here has to be made there too.
  style.padding = brix::Edges<std::optional<brix::DefiniteLength>>::all(brix::DefiniteLength::pixels(12));
  return brix::AnyElement(std::move(panel).child(brix::AnyElement(
      source_chip_grid(page.view, sources, columns, designer.is_current, colors, page.window, page.cx))));
}

}  // namespace

// Assembles the page anew on each render. Measures, banner choice and source rows are worked out
// first, since several parts below depend on them; then the body is filled from top to bottom and
// wrapped in the scroller.
brix::AnyElement designer_detail_page(const PageContext& page, const app::DesignerCard& designer) {
  brix::App& app = page.cx.app();
  // The account comes from the store, while the designer's data comes from the snapshot passed in.
  const bool signed_in = app.read_entity(page.view.store).account.signed_in;
  // The spring is kept under an id that contains the designer's name, so each designer's page has
  // an entry of its own.
  const float entered = brix_kit::spring(
      page.window, app, brix::ElementId::named_child("designer-detail-enter", designer.name), 1.0f, kDetailEnterSpring);
  const DetailSizes sizes = detail_sizes(page.content_width, page.side_padding);
  // The preset picker follows the view data on every render, whether the block shows or not.
  sync_preset_select(page.view, page.snapshot, page.window, app);
  // An empty current_designer means that none is in use, which decides between the two notes of an
  // open designer.
  const DetailBanner choice =
      detail_banner(page.snapshot.language, designer, signed_in, !page.snapshot.current_designer.empty());
  // The snapshot's rows of all designers are filtered into a local list, which the parts below see
  // only as a span.
  std::vector<app::SourceRow> sources;
  for (const app::SourceRow& source : page.snapshot.designer_sources)
    if (source.designer == designer.name) sources.push_back(source);

  brix::Div body = brix_kit::v_flex();
  brix::StyleRefinement& style = body.style();
  style.size.width = Length::fraction(1);
  style.padding.left = style.padding.right = brix::DefiniteLength::pixels(page.side_padding);
  // The body rises by 8 px while it fades in: at 0 the padding is 20, at 0.5 it is 16, and at 1 it
  // rests at 12.
  style.padding.top = brix::DefiniteLength::pixels(12 + 8 * (1 - entered));
  style.padding.bottom = brix::DefiniteLength::pixels(28);
  style.opacity = entered;
  body = std::move(body).child(brix::AnyElement(banner(page, designer, choice, sizes.banner_height)));
  // The note brings its own 8 px of padding, so without a text the whole block is left out and no
  // gap remains.
  if (!choice.note.empty()) {
    brix::Div note;
    note.style().padding.top = brix::DefiniteLength::pixels(8);
    body = std::move(body).child(brix::AnyElement(
        std::move(note).child(brix::AnyElement(components::hint_text(brix::SharedString(choice.note), page.colors)))));
  }
  body = std::move(body).child(brix::AnyElement(sources_header(page, designer)));
  // The view data never offers the preset block by itself: it shows while one of its edits
  // runs, on the designer in use. The presets stay in the tray's menu.
  if (designer.is_current && page.view.preset_editor != PresetEditor::Closed) {
    // On a narrow page, less than 520 px inside its padding, the block stacks its rows.
    brix::Div presets;
    presets.style().padding.bottom = brix::DefiniteLength::pixels(12);
    body = std::move(body).child(brix::AnyElement(std::move(presets).child(brix::AnyElement(source_preset_block(
        page.view, sizes.narrow, page.snapshot.profiles.size(), std::string(page.snapshot.active_profile_id.view()),
        page.snapshot.active_profile_name, page.snapshot.language, page.colors, page.window, page.cx)))));
  }
  body = std::move(body).child(sources_area(page, designer, sizes.columns, sources));

  brix::Div scroller = page_scroll(page, "designer-detail-scroll", brix::AnyElement(std::move(body)));
  // Scrolling moves the chips away from an open flyout: it closes.
  scroller = std::move(scroller).on_mouse<brix::ScrollWheelEvent>(
      [view = page.cx.weak_entity()](const brix::ScrollWheelEvent&, brix::DispatchPhase phase,
                                     const brix::Hitbox& hitbox, brix::ElementWindow& window, brix::App& app) {
        // Acting in the bubble phase alone keeps one wheel event from being handled in two phases,
        // and the hitbox test ignores wheels turned elsewhere in the window.
        if (phase != brix::DispatchPhase::Bubble || !window.is_hitbox_hovered(hitbox.id.value)) return;
        (void)glue::update_weak(view, app, [](SettingsView& v, brix::Context<SettingsView>& cx) {
          // Wheel events come in quick succession; without an open flyout there is nothing to
          // change, and the return spares a redraw for each.
          if (!v.active_item_id) return;
          v.active_item_id.reset();
          v.active_item_bounds.reset();
          cx.notify();
        });
      });

  // The header is a sibling of the scroller and not part of its content, so the way back stays in
  // sight however far the body is scrolled.
  brix::Div root = brix_kit::v_flex();
  brix_kit::set_size(root.style(), Length::fraction(1), Length::fraction(1));
  return brix::AnyElement(
      std::move(root).child(brix::AnyElement(header_bar(page, designer))).child(brix::AnyElement(std::move(scroller))));
}

}  // namespace kivora::ui::settings
