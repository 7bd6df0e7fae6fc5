/*
 * Holds the building blocks shared by the feed cards and rows: the bordered panel, the keyboard
 * and accessibility setup of a clickable box, and the switch with its Delete button. The controls
 * change nothing on screen themselves; their handlers pass the feed's key to the state functions.
 */
#include <utility>

#include "framework/app/app.h"
#include "kit/button/button.h"
#include "kit/layout/flex.h"
#include "kit/layout/style_ops.h"
#include "kit/theme/theme.h"
#include "src/app/app_shared.h"
#include "src/core/i18n/translate.h"
#include "src/ui/components/toggle_switch.h"
#include "src/ui/settings/feed_cards.h"
#include "src/ui/state/feed_actions.h"
#include "src/ui/theme/theme_colors.h"

namespace kivora::ui::settings {

// Callers may set the radius, padding and gap again afterwards, as later values replace these.
brix::Div panel_column(const ThemeColors& colors) {
  brix::Div panel = brix_kit::v_flex();
  brix::StyleRefinement& style = panel.style();
  style.size.width = brix::Length::fraction(1);
  brix_kit::set_background(style, colors.card_background);
  brix_kit::set_radius(style, brix::Pixels(6));
  brix_kit::set_border(style, brix::Pixels(1), colors.border);
  return panel;
}

// Adds no click handler, so the caller attaches its own to the returned box. The ring's colours
// come from the global theme, not from the page's colours.
brix::Div pressable(brix::Div box, brix::A11yProps state, host::a11y::Role role, brix::App& app) {
  box = std::move(box).role(role).a11y(std::move(state)).focusable().tab_stop(true);
  const brix_kit::Theme& theme = brix_kit::Theme::global(app);
  brix_kit::show_focus_ring(box, theme.colors.ring, theme.colors.background);
  return box;
}

brix::Div feed_controls(const FeedControlIds& ids, size_t index, std::string_view feed, bool enabled, uint8_t language,
                        const std::shared_ptr<app::AppShared>& shared, brix::Window& window, brix::App& app) {
  // The view's characters may be gone when a handler runs, so each handler captures a copy of this
  // string.
  const std::string key(feed);
  brix::Div on_off =
      components::toggle_switch(brix::ElementId::named_integer(ids.on_off, index), language, enabled, true, false,
                                [shared, key](bool on, brix::ElementWindow&, brix::App&) {
                                  if (shared) state::set_external_feed_enabled(*shared, key, on);
                                })
          .render(window, app);
  brix::Div remove = brix_kit::Button(brix::ElementId::named_integer(ids.remove, index))
                         .label(brix::SharedString::from_static(i18n::tr(language, "Delete")))
                         .secondary()
                         .on_click([shared, key](const brix::ClickEvent&, brix::ElementWindow&, brix::App&) {
                           if (shared) state::remove_external_feed(*shared, key);
                         })
                         .render(app);
  brix::Div controls = brix_kit::h_flex();
  // The controls keep their full width, and the text beside them has to give way.
  controls.style().flex_shrink = 0;
  brix_kit::set_gap(controls.style(), brix::Pixels(8));
  return std::move(controls).child(brix::AnyElement(std::move(on_off))).child(brix::AnyElement(std::move(remove)));
}

}  // namespace kivora::ui::settings
