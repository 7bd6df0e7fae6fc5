#pragma once

// The cards of the Custom page: the points of the account, the switch that rotates custom
// subscriptions only, the empty list, and the card that sends a signed-out user to sign in.

#include <cstdint>
#include <memory>

#include "framework/app/entity_handle.h"
#include "src/app/account_view.h"
#include "src/ui/components/settings_card.h"

namespace kivora::app {
struct AppShared;
}

namespace kivora::ui::settings {

// "{} pts available", with the slots when the membership has any, over the monthly points.
components::SettingsCard custom_points_card(const app::AccountView& account, uint8_t language);
components::SettingsCard custom_only_card(bool on, uint8_t language, std::shared_ptr<app::AppShared> shared);
components::SettingsCard custom_empty_card(const app::AccountView& account, uint8_t language);
class SettingsView;

// Its button shows the Profile page, while the view lives.
components::SettingsCard custom_sign_in_card(uint8_t language, brix::WeakEntity<SettingsView> view);

}  // namespace kivora::ui::settings
