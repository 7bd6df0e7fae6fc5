/*
 * Builds one gallery tile from a designer card and the settings view's state. The view holds the
 * name of the hovered designer, and a spring turns that into a progress from which the tile's rise
 * and shadow are computed at each build. The cover, the badges and the ring go into a clipped
 * frame, and the frame into an outer box that carries the size, the shadow and the pointer
 * handlers. Those handlers write back to the view and notify it, which leads to the next build
 * with the new state.
 */
#include "src/ui/settings/designer_tile.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "framework/app/app.h"
#include "framework/app/context.h"
#include "framework/window/window.h"
#include "kit/layout/flex.h"
#include "kit/layout/style_ops.h"
#include "kit/motion/spring.h"
#include "kit/theme/rgb.h"
#include "src/core/i18n/translate.h"
#include "src/ui/components/badges.h"
#include "src/ui/components/component_style.h"
#include "src/ui/components/tone_chip.h"
#include "src/ui/glue/view_update.h"
#include "src/ui/settings/designer_cover.h"
#include "src/ui/settings/settings_view.h"
#include "src/ui/widget/style_ops.h"

namespace kivora::ui::settings {
namespace {

using brix::Length;
using brix::Pixels;

// Moves the hover progress between 0 and 1; the rise and the shadow both follow this one value, so
// they stay in step.
const brix_kit::SpringSettings kTileHoverSpring{0.150f, 0.82f, 0.003f};
constexpr float kTagPillWidth = 112;

// Returns nothing when there is neither a tier label nor a first tag, so the frame gets no empty
// row. Only the first tag slot is tested, so tags have to be filled from the front.
std::optional<brix::Div> badge_row(const app::DesignerCard& designer, uint8_t language, const ThemeColors& colors,
                                   brix::App& app) {
  if (designer.tier_label.empty() && designer.tags[0].label.empty()) return std::nullopt;
  brix::Div row = brix_kit::h_flex();
  brix::StyleRefinement& style = row.style();
  style.position = brix::Position::Absolute;
  style.inset.left = Length::pixels(18);
  // Below the cover's caption.
  style.inset.top = Length::pixels(68);
  brix_kit::set_gap(style, Pixels(6));
  if (!designer.tier_label.empty())
    row = std::move(row).child(
        brix::AnyElement(components::members_only_badge(language, designer.tier_label, designer.locked, app)));
  // A tag for which no pill is made is skipped, so an unused slot leaves no gap in the row.
  for (const app::TagChip& tag : designer.tags) {
    if (std::optional<brix::Div> pill =
            components::styled_block(tag, colors.is_dark, true, false, false, kTagPillWidth))
      row = std::move(row).child(brix::AnyElement(std::move(*pill)));
  }
  return row;
}

}  // namespace

std::string tile_sources_line(uint8_t language, const app::DesignerCard& designer) {
  if (designer.is_current)
    return i18n::tr_format(language, "Sources: {} of {} subscribed", designer.subscribed_count, designer.channel_count);
  return i18n::tr_format(language, "Sources: {}", designer.channel_count);
}

// The clamp is needed because a spring can overshoot its ends. Halfway in dark mode gives 0.24 +
// 0.08 = 0.32, while a progress of -2 in light mode gives -0.06 and is raised to 0.
float tile_shadow_alpha(bool dark, float hover) {
  return std::clamp(dark ? 0.24f + 0.16f * hover : 0.10f + 0.08f * hover, 0.0f, 1.0f);
}

brix::Div designer_tile(SettingsView& view, uint64_t index, const app::DesignerCard& designer,
                        std::span<const app::PreviewTile> designer_previews, float width, float height,
                        uint8_t language, const ThemeColors& colors, brix::Window& window,
                        brix::Context<SettingsView>& cx) {
  brix::App& app = cx.app();
  // Matched by name and not by index, so the hover stays with the designer if the list's order
  // changes.
  const bool hovered = view.hovered_designer && *view.hovered_designer == designer.name;
  const float hover = brix_kit::spring(window, app, brix::ElementId::named_integer("designer-hover", index),
                                       hovered ? 1.0f : 0.0f, kTileHoverSpring);
  // Looked up with find so that building a tile adds no entry; a designer without one starts at
  // position 0.
  auto position = view.preview_index.find(designer.name);

  CoverInputs cover;
  cover.id_prefix = "tile-" + std::to_string(index);
  cover.designer = designer.name;
  cover.previews = designer_previews;
  cover.start = designer.preview_start;
  cover.count = designer.preview_count;
  cover.position = position == view.preview_index.end() ? 0 : position->second;
  cover.hovered = hovered;
  cover.title_size = 15;
  cover.caption = CoverCaption{designer.title, brix::SharedString(tile_sources_line(language, designer))};
  cover.language = language;

  brix::Div frame;
  brix::StyleRefinement& frame_style = frame.style();
  brix_kit::set_size(frame_style, Length::fraction(1), Length::fraction(1));
  brix_kit::set_radius(frame_style, Pixels(8));
  // The cover's zoom stays inside the rounded edge.
  frame_style.overflow = {brix::Overflow::Hidden, brix::Overflow::Hidden};
  frame_style.position = brix::Position::Relative;
  // The cover is the frame's first child and the ring its last, with the badges between them.
  frame = std::move(frame).child(brix::AnyElement(designer_cover(cover, colors, window, cx)));
  if (designer.is_current) {
    brix::Div corner;
    corner.style().position = brix::Position::Absolute;
    corner.style().inset.top = Length::pixels(16);
    corner.style().inset.right = Length::pixels(14);
    frame = std::move(frame).child(
        brix::AnyElement(std::move(corner).child(brix::AnyElement(components::current_badge(language, colors, app)))));
  }
  if (std::optional<brix::Div> badges = badge_row(designer, language, colors, app))
    frame = std::move(frame).child(brix::AnyElement(std::move(*badges)));
  frame = std::move(frame).child(brix::AnyElement(designer_ring(designer.is_current, colors)));

  brix::Div tile = brix::div().id(brix::ElementId::named_integer("designer-tile", index));
  brix::StyleRefinement& style = tile.style();
  brix_kit::set_size(style, Length::pixels(width), Length::pixels(height));
  brix_kit::set_radius(style, Pixels(8));
  style.position = brix::Position::Relative;
  style.mouse_cursor = components::kPointingHand;
  // Drawn higher while hovered; the room it takes in its row stays the same.
  style.margin.top = Length::pixels(-2 * hover);
  // The opposite of the top margin, so the two add up to zero at any progress: at 0.5 they are -1
  // and 1.
  style.margin.bottom = Length::pixels(2 * hover);
  // From rest to full hover the shadow's downward offset goes from 2 to 4 and the length after it
  // from 5 to 12.
  widget::set_box_shadows(style, {brix::BoxShadow{brix_kit::black(tile_shadow_alpha(colors.is_dark, hover)),
                                                  {Pixels(0), Pixels(2 + 2 * hover)},
                                                  Pixels(5 + 7 * hover),
                                                  Pixels(0)}});
  // The handlers run after this function has returned, so they hold a weak handle and their own
  // copy of the name instead of the references passed in.
  return std::move(tile)
      .on_hover([view = cx.weak_entity(), name = designer.name](bool entered, brix::ElementWindow&, brix::App& app) {
        (void)glue::update_weak(view, app, [&](SettingsView& v, brix::Context<SettingsView>& c) {
          // Leaving clears the hover only if it still belongs to this tile. If b is entered before
          // a hears its leave, the stored name is b and stays.
          if (entered)
            v.hovered_designer = name;
          else if (v.hovered_designer == name)
            v.hovered_designer.reset();
          c.notify();
        });
      })
      .on_click([view = cx.weak_entity(), name = designer.name](const brix::ClickEvent&, brix::ElementWindow&,
                                                                brix::App& app) {
        (void)glue::update_weak(view, app, [&](SettingsView& v, brix::Context<SettingsView>& c) {
          // Opening a designer also drops the active item with its bounds and closes the preset
          // editor, so none of these carries over from what was shown before.
          v.open_designer = name;
          v.active_item_id.reset();
          v.active_item_bounds.reset();
          v.preset_editor = PresetEditor::Closed;
          c.notify();
        });
      })
      .child(brix::AnyElement(std::move(frame)));
}

}  // namespace kivora::ui::settings
