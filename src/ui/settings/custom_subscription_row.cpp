/*
 * Builds the panel of one subscription: favicon, title and badges on the left, taking the free
 * width, and the controls on the right at their own width. The row keeps no state; the entry and
 * the snapshot's busy flag decide everything it shows. A disabled entry mutes the left half, loses
 * its switch and offers "Resume" in place of "Pause". The click handlers hold the shared context
 * and act through it, leaving the entry as it is, so a change shows once the row is built from new
 * data.
 */
#include "src/ui/settings/custom_subscription_row.h"

#include <optional>
#include <string>
#include <utility>

#include "framework/app/app.h"
#include "framework/window/window.h"
#include "kit/button/button.h"
#include "kit/layout/flex.h"
#include "kit/layout/style_ops.h"
#include "src/app/ui_snapshot.h"
#include "src/core/i18n/translate.h"
#include "src/ui/components/command_clicks.h"
#include "src/ui/components/component_style.h"
#include "src/ui/components/image_tile.h"
#include "src/ui/components/panel_column.h"
#include "src/ui/components/text_builders.h"
#include "src/ui/components/toggle_switch.h"
#include "src/ui/components/tone_chip.h"
#include "src/ui/state/setters.h"

namespace kivora::ui::settings {
namespace {

using brix::Pixels;

// Appends nothing when styled_block gives no badge, so the row gets no empty child with a gap
// around it. The tone is wrapped by from_static, and the callers pass string literals.
void add_badge(brix::Div& row, brix::SharedString label, const char* tone, float max_width, bool dark, bool muted) {
  const app::TagChip tag{std::move(label), {}, brix::SharedString::from_static(tone)};
  if (std::optional<brix::Div> badge = components::styled_block(tag, dark, false, true, muted, max_width))
    row.children().push_back(brix::AnyElement(std::move(*badge)));
}

brix::Div badge_row(const app::CustomSubscriptionRow& entry, uint8_t language, bool dark, bool muted) {
  brix::Div row = brix_kit::h_flex();
  brix_kit::set_gap(row.style(), Pixels(6));
  add_badge(row, entry.format, "sky", 130, dark, muted);
  // An overlap makes the subscription free whatever its cost: with free_overlap set and a cost of
  // 3 the badge reads "Free · 0 pt". Without it a cost of 0 is free and a cost of 1 reads "1
  // pt/img".
  if (entry.free_overlap || entry.unit_cost < 1) {
    add_badge(row, components::translated(language, "Free · 0 pt"), "emerald", 110, dark, muted);
  } else {
    add_badge(row, brix::SharedString(i18n::tr_format(language, "{} pt/img", entry.unit_cost)), "indigo", 110, dark,
              muted);
  }
  // The status is independent of `enabled`: an entry the user paused can still read "Generating"
  // here, in muted colours.
  const StatusBadge status = custom_status_badge(entry.status);
  add_badge(row, components::translated(language, status.label), status.tone, 120, dark, muted);
  return row;
}

brix::Div description(const app::CustomSubscriptionRow& entry, uint8_t language, const ThemeColors& colors,
                      bool muted) {
  brix::Div title =
      components::text_box(entry.title, 13, 18, muted ? colors.text_tertiary : colors.text, components::kSemibold);
  components::keep_on_one_line(title.style());
  brix::Div column = brix_kit::v_flex();
  // The column takes what the favicon and the controls leave over, and the title stays on one line
  // within it.
  components::share_remaining_room(column.style());
  brix_kit::set_gap(column.style(), Pixels(4));
  return std::move(column)
      .child(brix::AnyElement(std::move(title)))
      .child(brix::AnyElement(badge_row(entry, language, colors.is_dark, muted)));
}

brix::Div controls(const app::CustomSubscriptionRow& entry, const ThemeColors& colors, uint8_t language,
                   const std::shared_ptr<app::AppShared>& shared, bool busy, brix::Window& window, brix::App& app) {
  brix::Div group = brix_kit::h_flex();
  // In a narrow window the controls keep their width and the title column gives way.
  group.style().flex_shrink = 0;
  brix_kit::set_gap(group.style(), Pixels(8));
  // Used for the element ids; the commands below get entry.id itself.
  const uint64_t id = static_cast<uint64_t>(entry.id);
  // A paused subscription has no switch, just the two buttons.
  if (entry.enabled) {
    // Stays usable while a request runs: it changes only this computer's configuration.
    brix_kit::Switch shown = components::toggle_switch(
        brix::ElementId::named_integer("custom-sub-pc", id), language, entry.on_this_pc, true, false,
        [shared, key = std::string(entry.key.view())](bool on, brix::ElementWindow&, brix::App&) {
          // The closure owns a copy of the key, since it runs long after the build that was given
          // `entry` by reference.
          if (shared) state::set_custom_desktop_override(*shared, key, on);
        });
    group = std::move(group)
                .child(brix::AnyElement(components::hint_text(components::translated(language, "On this PC"), colors)))
                .child(brix::AnyElement(std::move(shown).render(window, app)));
  }
  // Label and command both come from entry.enabled: an enabled entry shows "Pause" and asks for
  // false, a paused one shows "Resume" and asks for true.
  brix_kit::Button pause = brix_kit::Button(brix::ElementId::named_integer("custom-sub-pause", id))
                               .label(components::translated(language, entry.enabled ? "Pause" : "Resume"))
                               .secondary()
                               .disabled(busy)
                               .on_click(components::pause_or_resume_click(shared, entry.id, !entry.enabled));
  brix_kit::Button remove = brix_kit::Button(brix::ElementId::named_integer("custom-sub-del", id))
                                .label(components::translated(language, "Delete"))
                                .secondary()
                                .disabled(busy)
                                .on_click(components::delete_subscription_click(shared, entry.id));
  return std::move(group)
      .child(brix::AnyElement(std::move(pause).render(app)))
      .child(brix::AnyElement(std::move(remove).render(app)));
}

}  // namespace

// The labels are translation keys in English, which badge_row translates. 3 and any value not
// listed end in the default case.
StatusBadge custom_status_badge(uint32_t status) {
  switch (status) {
    case 0:
      return {"Generating", "emerald"};
    case 1:
      return {"Paused", "neutral"};
    case 2:
      return {"Low points", "amber"};
    default:
      return {"Tier required", "amber"};
  }
}

brix::Div custom_subscription_row(const app::CustomSubscriptionRow& entry, const ThemeColors& colors, uint8_t language,
                                  const std::shared_ptr<app::AppShared>& shared, const app::UiSnapshot& snapshot,
                                  brix::Window& window, brix::App& app) {
  const bool muted = !entry.enabled;
  brix::Div left = brix_kit::h_flex();
  // The left half grows and shrinks with the window, as the controls do not shrink.
  components::share_remaining_room(left.style());
  brix_kit::set_gap(left.style(), Pixels(12));
  left = std::move(left)
             .child(brix::AnyElement(components::thumb_image(entry.favicon.view(), muted, colors, window, app)))
             .child(brix::AnyElement(description(entry, language, colors, muted)));

  brix::Div header = brix_kit::h_flex();
  header.style().size.width = brix::Length::fraction(1);
  brix_kit::set_gap(header.style(), Pixels(12));
  header.style().justify_content = brix::AlignContent::SpaceBetween;
  header = std::move(header)
               .child(brix::AnyElement(std::move(left)))
               .child(brix::AnyElement(controls(entry, colors, language, shared, snapshot.custom_busy, window, app)));

  brix::Div panel = components::panel_column(colors);
  brix_kit::set_padding(panel.style(), Pixels(14), Pixels(10));
  return std::move(panel).child(brix::AnyElement(std::move(header)));
}

}  // namespace kivora::ui::settings
