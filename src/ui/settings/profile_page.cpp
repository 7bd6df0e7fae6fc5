/*
 * Builds the Profile page: an account card, a membership card and, when there is one, a points
 * card. profile_page reads the account from the store and has profile_texts turn it into wording
 * plus a sign-in state, which picks the account card's buttons. Nothing here changes the account
 * directly: the buttons hand clicks to handlers, and the store's next state shows when the page is
 * built again. Cards are moved from builder to builder and end as elements in one scrolling page.
 */
#include <string>
#include <utility>
#include <vector>

#include "framework/app/app.h"
#include "framework/window/stateless_view.h"
#include "framework/window/window.h"
#include "kit/button/button.h"
#include "kit/layout/flex.h"
#include "kit/layout/style_ops.h"
#include "kit/spinner/spinner.h"
#include "src/app/ui_snapshot.h"
#include "src/core/i18n/translate.h"
#include "src/desktop/platform/shell_open.h"
#include "src/ui/components/command_clicks.h"
#include "src/ui/components/settings_card.h"
#include "src/ui/glue/view_update.h"
#include "src/ui/settings/page_builders.h"
#include "src/ui/settings/page_layout.h"
#include "src/ui/settings/profile_texts.h"
#include "src/ui/settings/settings_view.h"
#include "src/ui/state/ui_store.h"

namespace kivora::ui::settings {
namespace {

using components::CardIcon;
using components::SettingsCard;

// The id and icon are wrapped as static strings, so pass literals here. Title and description are
// copied into the card, because the texts belong to profile_page and end with its call.
SettingsCard profile_card(const char* id, const char* icon, const CardTexts& texts) {
  return SettingsCard(brix::SharedString::from_static(id), brix::SharedString(texts.title))
      .leading(CardIcon{brix::SharedString::from_static(icon)})
      .description(brix::SharedString(texts.description));
}

// The sign-in's controls: Manage and Sign out once signed in, the loader and Cancel while the
// device waits for the member's approval, else Sign in, the page's one primary button.
SettingsCard with_sign_in_controls(SettingsCard account, const PageContext& page, SignInDisplay display) {
  // The shared state goes into the click handlers; the card itself is drawn from the display state
  // and the language alone.
  const std::shared_ptr<app::AppShared>& shared = page.view.shared;
  switch (display) {
    case SignInDisplay::SignedIn:
      return std::move(account)
          .control(brix_kit::Button("profile-manage-btn")
                       .label(page_text(page, "Manage"))
                       .on_click([](const brix::ClickEvent&, brix::ElementWindow&, brix::App&) {
                         platform::open_account_page();
                       }))
          .control(brix_kit::Button("profile-signout-btn")
                       .label(page_text(page, "Sign out"))
                       .on_click(components::sign_out_click(shared)));
    // No Sign in button stands here, so a second sign-in cannot be started from this page while
    // one is running.
    case SignInDisplay::Pending:
      return std::move(account)
          .control(brix_kit::Spinner("profile-signin-spinner"))
          .control(brix_kit::Button("profile-cancel-signin")
                       .label(page_text(page, "Cancel"))
                       .on_click(components::cancel_sign_in_click(shared)));
    // Leaves the switch for the return below, so the function also has a result for a value
    // outside the enumerators. A failed sign-in lands here too, with the same button; just the
    // card's description differs.
    case SignInDisplay::SignedOut:
      break;
  }
  return std::move(account).control(brix_kit::Button("profile-signin-btn")
                                        .label(page_text(page, "Sign in"))
                                        .primary()
                                        .on_click(components::sign_in_click(shared)));
}

// The points and quota, with a way to spend them on the Custom page.
SettingsCard profile_points_card(const PageContext& page, const CardTexts& texts) {
  // The click goes through a weak handle, so the button does not keep the view alive, and the page
  // is changed by the view itself with its own context.
  return profile_card("profile-points-card", "icons/sparkles.svg", texts)
      .control(brix_kit::Button("profile-goto-custom")
                   .label(page_text(page, "Custom"))
                   .on_click(glue::view_click(page.cx.weak_entity(),
                                              [](SettingsView& view, brix::Window&, brix::Context<SettingsView>& cx) {
                                                view.set_page(SettingsPage::Custom, cx);
                                              })));
}

}  // namespace

brix::AnyElement profile_page(const PageContext& page) {
  // A copy, so the three cards speak of one and the same account state. The language comes from
  // the frame's snapshot and so matches the title bar and the rail.
  const app::AccountView account = page.cx.app().read_entity(page.view.store).account;
  const ProfileTexts texts = profile_texts(account, page.snapshot.language);

  std::vector<brix::AnyElement> content;
  // The display state that chose the card's texts also chooses its buttons, so "Signed in" cannot
  // stand beside a Sign in button.
  content.push_back(brix::stateless_view(
      with_sign_in_controls(profile_card("profile-account-card", "icons/user.svg", texts.account), page, texts.display),
      page.window));
  content.push_back(section_heading(page, "Membership"));
  content.push_back(
      brix::stateless_view(profile_card("profile-membership-card", "icons/star.svg", texts.membership), page.window));
  // Filled by profile_texts for the signed-in state; otherwise the heading is left out along with
  // the card.
  if (texts.points) {
    // Heading and card go in as one item in a column of their own, 4 px apart, at the full width
    // of the page.
    brix::Div points = brix_kit::v_flex();
    points.style().size.width = brix::Length::fraction(1);
    brix_kit::set_gap(points.style(), brix::Pixels(4));
    points = std::move(points)
                 .child(section_heading(page, "Points & quota"))
                 .child(brix::stateless_view(profile_points_card(page, *texts.points), page.window));
    content.push_back(brix::AnyElement(std::move(points)));
  }
  return scrolling_page(page, "Profile", "profile-page-scroll", std::move(content));
}

}  // namespace kivora::ui::settings
