/*
 * Builds four settings cards for custom subscriptions out of the values the caller hands in.
 * Nothing is kept between calls: a card shows the account, switch state and language it was built
 * with, so changed data needs a newly built card. Two cards just show text, chosen by whether the
 * account has slots. The other two carry a control whose click handler reaches back out, one into
 * the shared app state through a setter, the other into the settings view through a weak handle.
 */
#include "src/ui/settings/custom_page_cards.h"

#include <string>
#include <utility>

#include "kit/button/button.h"
#include "src/app/app_shared.h"
#include "src/core/i18n/translate.h"
#include "src/ui/components/text_builders.h"
#include "src/ui/components/toggle_switch.h"
#include "src/ui/glue/view_update.h"
#include "src/ui/settings/settings_view.h"
#include "src/ui/state/setters.h"

namespace kivora::ui::settings {
namespace {

using components::CardIcon;
using components::SettingsCard;

// The paths passed here are string literals, which live as long as the program; keep it so, since
// they go through from_static.
CardIcon icon(const char* path) { return CardIcon{brix::SharedString::from_static(path)}; }

}  // namespace

SettingsCard custom_points_card(const app::AccountView& account, uint8_t language) {
  // Without slots the slot count is dropped, even if the active count is above zero: 120 points
  // with 1 active of 0 reads "120 pts available", while 1 of 3 adds "1/3 active slots".
  std::string title = account.custom_subs_max < 1
                          ? i18n::tr_format(language, "{} pts available", account.points_total)
                          : i18n::tr_format(language, "{} pts available · {}/{} active slots", account.points_total,
                                            account.custom_subs_active, account.custom_subs_max);
  // With no reset date the brackets must go too, or the text would read "(resets )". Arguments
  // fill the placeholders in order, so the date comes before the bonus.
  std::string monthly =
      account.points_reset_on.view().empty()
          ? i18n::tr_format(language, "Monthly: {} / {} · Bonus: {}", account.points_monthly_remaining,
                            account.points_monthly_quota, account.points_bonus)
          : i18n::tr_format(language, "Monthly: {} / {} (resets {}) · Bonus: {}", account.points_monthly_remaining,
                            account.points_monthly_quota, account.points_reset_on.view(), account.points_bonus);
  return SettingsCard("custom-pts-card", brix::SharedString(std::move(title)))
      .leading(icon("icons/sparkles.svg"))
      .description(brix::SharedString(std::move(monthly)));
}

SettingsCard custom_only_card(bool on, uint8_t language, std::shared_ptr<app::AppShared> shared) {
  // The handler holds its own share of the app state, which therefore lives at least as long as
  // the handler does.
  brix_kit::Switch toggle =
      components::toggle_switch("sw-custom-only", language, on, true, true,
                                [shared = std::move(shared)](bool next, brix::ElementWindow&, brix::App&) {
                                  if (shared) state::set_custom_only_mode(*shared, next);
                                });
  return SettingsCard("custom-only-row", components::translated(language, "Rotate custom subscriptions only"))
      .leading(icon("icons/images.svg"))
      .description(components::translated(
          language,
          "When enabled, this PC rotates only your active custom subscriptions and skips the public designer."))
      .control(std::move(toggle));
}

SettingsCard custom_empty_card(const app::AccountView& account, uint8_t language) {
  // The slot test is the same as in the points card, so both cards agree on whether the account
  // has slots.
  return SettingsCard("custom-empty-card", components::translated(language, "No custom subscriptions yet"))
      .leading(icon("icons/info.svg"))
      .description(components::translated(
          language, account.custom_subs_max < 1
                        ? "Upgrade your membership to unlock custom subscription slots."
                        : "Select an artist, ratio, resolution, and news sources above to start."));
}

SettingsCard custom_sign_in_card(uint8_t language, brix::WeakEntity<SettingsView> view) {
  // The weak handle lets the button reach the view without the card prolonging the view's life.
  auto sign_in =
      glue::view_click(std::move(view), [](SettingsView& settings, brix::Window&, brix::Context<SettingsView>& cx) {
        settings.set_page(SettingsPage::Profile, cx);
      });
  brix_kit::Button button = brix_kit::Button("custom-goto-signin")
                                .label(components::translated(language, "Sign in"))
                                .primary()
                                .on_click(std::move(sign_in));
  return SettingsCard("custom-signin-card",
                      components::translated(language, "Sign in to configure custom subscriptions"))
      .leading(icon("icons/user-check.svg"))
      .description(components::translated(language, "Custom subscriptions sync across web, Windows, and macOS."))
      .control(std::move(button));
}

}  // namespace kivora::ui::settings
