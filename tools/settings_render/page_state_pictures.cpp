// The pages in states of their own, beside the plain pictures of reference_specs.
#include "src/ui/state/ui_store.h"
#include "tools/settings_render/settings_picture.h"

namespace settings_render {
namespace {

using kivora::ui::settings::SettingsPage;
using kivora::ui::state::UiStore;
using kivora::update::UpdateStatusKind;

// The point figures agree with each other: 250 left of the monthly 300 plus 1000 bonus make the
// total of 1250. Change one and the total has to follow.
void signed_in_member(UiStore& store) {
  kivora::app::AccountView& account = store.account;
  account.signed_in = true;
  account.email = "ann@kivora.example";
  account.tier_label = "Pro";
  account.expires_on = "2027-03-31";
  account.points_reset_on = "2027-01-01";
  account.points_total = 1250;
  account.points_monthly_remaining = 250;
  account.points_monthly_quota = 300;
  account.points_bonus = 1000;
}

// Leaves signed_in alone, so the page shows a sign-in under way with its code and no member.
void sign_in_waiting(UiStore& store) {
  store.account.sign_in_running = true;
  store.account.sign_in_code = "WDJB-MJHT";
}

// Status 2 is the one the Profile page words as "Couldn't reach kivora. Try again."
void service_unreachable(UiStore& store) { store.account.sign_in_status = 2; }

// Each of these three replaces the whole update value, so no field of an earlier state remains.
void update_downloading(UiStore& store) { store.update = {"0.2.0", 42, UpdateStatusKind::Downloading}; }
void update_ready(UiStore& store) { store.update = {"0.2.0", 100, UpdateStatusKind::Ready}; }
void up_to_date(UiStore& store) { store.update = {"", 0, UpdateStatusKind::UpToDate}; }

}  // namespace

// The state word ends the picture's file name, as in `_profile_signed_in`. Rows sharing page and
// state must differ in theme, language or scale, or the later picture overwrites the earlier one.
std::vector<PictureSpec> page_state_specs() {
  // The codes are indices into the tags of language_tag, so both keep the same order.
  constexpr uint8_t en = 0, zh = 1, ja = 2;
  return {
      {SettingsPage::Profile, false, en, 1, "signed_in", signed_in_member},
      {SettingsPage::Profile, true, ja, 2, "signed_in", signed_in_member},
      {SettingsPage::Profile, false, zh, 2, "signed_in", signed_in_member},
      {SettingsPage::Profile, true, en, 1, "waiting", sign_in_waiting},
      {SettingsPage::Profile, false, ja, 2, "waiting", sign_in_waiting},
      {SettingsPage::Profile, true, zh, 1, "unreachable", service_unreachable},
      {SettingsPage::About, false, en, 1, "downloading", update_downloading},
      {SettingsPage::About, true, zh, 2, "downloading", update_downloading},
      {SettingsPage::About, true, en, 1, "ready", update_ready},
      {SettingsPage::About, false, ja, 2, "ready", update_ready},
      {SettingsPage::About, false, zh, 1, "up_to_date", up_to_date},
  };
}

}  // namespace settings_render
