/*
 * Builds the settings page that shows the program's version, its update state and links to the
 * website and the log folder. Each render reads the updater's status from the UI store, has it
 * turned into texts and an action, and draws one card per topic in a scrolling page. The update
 * buttons call the update service directly and keep no state here, so what they cause shows once a
 * later render reads a new status.
 */
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/app/app.h"
#include "framework/window/stateless_view.h"
#include "framework/window/window.h"
#include "kit/button/button.h"
#include "kit/icon/icon_set.h"
#include "kit/spinner/spinner.h"
#include "kivora_version.h"
#include "src/app/ui_snapshot.h"
#include "src/core/i18n/translate.h"
#include "src/desktop/platform/shell_open.h"
#include "src/service/update/update_loop.h"
#include "src/ui/components/settings_card.h"
#include "src/ui/settings/about_texts.h"
#include "src/ui/settings/page_builders.h"
#include "src/ui/settings/page_layout.h"
#include "src/ui/settings/settings_view.h"
#include "src/ui/state/ui_store.h"
#include "src/ui/types/tray_image.h"

namespace kivora::ui::settings {
namespace {

using components::CardIcon;
using components::SettingsCard;

// The callers pass string literals, which outlive any card built from them.
CardIcon about_icon(const char* path) { return CardIcon{brix::SharedString::from_static(path)}; }

// The two buttons reach the updater only while the view holds the shared context.
SettingsUpdater reachable_updater(const SettingsView& view) {
  // An empty result means that the updater can't be reached. All three pointers are tested here,
  // so the click handlers need to test just `updater.shared` before they also dereference
  // `updater.ui`.
  if (!view.shared || !view.updater.shared || !view.updater.ui) return {};
  return view.updater;
}

// Draws what `update_card_texts` decided and makes no decision about the update state itself. The
// card is moved through each builder call, so it must be reassigned or returned every time.
SettingsCard about_updates_card(const PageContext& page, const UpdateCardTexts& texts) {
  SettingsCard card = SettingsCard("about-updates-card", brix::SharedString(texts.title))
                          .leading(about_icon("icons/download.svg"))
                          .description(brix::SharedString(texts.description));
  // The spinner is given to the card before any button. A running download, for example, has
  // `busy` set and the action `CheckDisabled`, and so gets the spinner and then a disabled button.
  if (texts.busy) card = std::move(card).control(brix_kit::Spinner("about-update-spinner"));
  // The click handlers copy this value, because they run long after this function and its page
  // context are gone.
  const SettingsUpdater updater = reachable_updater(page.view);
  switch (texts.action) {
    case UpdateAction::None:
      // With no action there is nothing to press, so the card stays without a button.
      return card;
    case UpdateAction::Restart:
      return std::move(card).control(
          brix_kit::Button("about-restart-update")
              .label(page_text(page, "Restart now"))
              .primary()
              .on_click([updater](const brix::ClickEvent&, brix::ElementWindow&, brix::App&) {
                // The status goes to the page again, which matters when the restart did not happen.
                if (updater.shared) update::install_update_now(*updater.shared, *updater.ui);
              }));
    // Both actions share the button below and differ just in whether it is disabled, so the button
    // keeps its id and place while a check runs.
    case UpdateAction::Check:
    case UpdateAction::CheckDisabled:
      break;
  }
  return std::move(card).control(brix_kit::Button("about-check-update")
                                     .label(page_text(page, "Check for updates"))
                                     .disabled(texts.action == UpdateAction::CheckDisabled)
                                     .on_click([updater](const brix::ClickEvent&, brix::ElementWindow&, brix::App&) {
                                       // The page changes only when the update loop posts its next status.
                                       if (updater.shared) update::request_update_check(*updater.shared);
                                     }));
}

// A card that opens something outside the program wherever it is clicked.
SettingsCard about_link_card(const char* id, const char* leading, brix::SharedString title,
                             brix::SharedString description, void (*open)()) {
  // `open` is a plain function pointer, so the handler's copy of it holds no state and depends on
  // nothing from this render.
  return SettingsCard(brix::SharedString::from_static(id), std::move(title))
      .leading(about_icon(leading))
      .description(std::move(description))
      .trailing_icon(brix::SharedString::from_static(brix_kit::icons::kExternalLink))
      .on_click([open](const brix::ClickEvent&, brix::ElementWindow&, brix::App&) { open(); });
}

}  // namespace

brix::AnyElement about_page(const PageContext& page) {
  // A copy of the status, so the cards below don't hold a reference into the store while the page
  // is built.
  const update::UpdateStatus status = page.cx.app().read_entity(page.view.store).update;
  const uint8_t language = page.snapshot.language;

  std::vector<brix::AnyElement> content;
  // The program's name is shown untranslated, while the version line goes through the translation
  // with the version filled in for the braces.
  content.push_back(
      brix::stateless_view(SettingsCard("about-app-card", brix::SharedString::from_static("kivora"))
                               .leading(brix::ImageSource(types::tray_image()))
                               .description(brix::SharedString(i18n::tr_format(language, "Version {}", kVersion))),
                           page.window));
  content.push_back(brix::stateless_view(about_updates_card(page, update_card_texts(status, language)), page.window));
  // The title is the host name in every language; just the description is translated.
  content.push_back(
      brix::stateless_view(about_link_card("about-site-card", "icons/globe.svg", brix::SharedString(website_host()),
                                           page_text(page, "Visit the website"), platform::open_website),
                           page.window));
  content.push_back(brix::stateless_view(
      about_link_card("about-logs-card", "icons/folder.svg", page_text(page, "Open log folder"),
                      page_text(page, "Useful when reporting a problem"), platform::open_log_folder),
      page.window));
  return scrolling_page(page, "About", "about-page-scroll", std::move(content));
}

}  // namespace kivora::ui::settings
