/*
 * Decides what the update card says and which action it offers for each state of the updater, and
 * gives the host name for the site card. It works on plain values with no window or store, so the
 * mapping can be tested without drawing anything.
 */
#include "src/ui/settings/about_texts.h"

#include "base/result.h"
#include "src/core/deployment/deployment.h"
#include "src/core/i18n/translate.h"
#include "src/feeds/rss/web_address.h"
#include "src/service/update/update_status.h"

namespace kivora::ui::settings {
namespace {

using update::UpdateStatusKind;

constexpr std::string_view kBackgroundUpdates =
    "New versions download in the background and install with a quick restart";

std::string about_text(uint8_t language, std::string_view english) { return std::string(i18n::tr(language, english)); }

}  // namespace

UpdateCardTexts update_card_texts(const update::UpdateStatus& status, uint8_t language) {
  // These defaults are the idle card. Each case below overrides just what differs, so a state that
  // sets no description keeps the one about background downloads.
  UpdateCardTexts texts{about_text(language, "App updates"), about_text(language, kBackgroundUpdates), false,
                        UpdateAction::Check};
  switch (status.kind) {
    case UpdateStatusKind::NotInstalled:
      texts.description = about_text(language, "Only the installed app updates itself");
      texts.action = UpdateAction::None;
      break;
    case UpdateStatusKind::Idle:
      break;
    case UpdateStatusKind::Checking:
      texts.title = about_text(language, "Checking for updates…");
      texts.busy = true;
      texts.action = UpdateAction::CheckDisabled;
      break;
    case UpdateStatusKind::Downloading:
      // In this state `message` carries the version: "0.2.0" with percent 42 gives "Downloading
      // version 0.2.0 (42%)" in English.
      texts.title = i18n::tr_format(language, "Downloading version {} ({}%)", status.message, status.percent);
      texts.busy = true;
      texts.action = UpdateAction::CheckDisabled;
      break;
    case UpdateStatusKind::UpToDate:
      texts.title = about_text(language, "You're up to date");
      break;
    case UpdateStatusKind::Ready:
      texts.title = i18n::tr_format(language, "Version {} is ready", status.message);
      texts.description = about_text(language, "Installs when you close this window");
      texts.action = UpdateAction::Restart;
      break;
    // The action stays `Check`, so the user can try again at once.
    case UpdateStatusKind::Failed:
      texts.title = about_text(language, "Couldn't check for updates");
      break;
  }
  return texts;
}

std::string website_host() {
  // An address that can't be parsed is shown whole, so the card still has a title.
  base::Result<rss::ParsedAddress> parsed = rss::parse_address(deployment::site_url);
  return parsed.ok() ? parsed->host : std::string(deployment::site_url);
}

}  // namespace kivora::ui::settings
