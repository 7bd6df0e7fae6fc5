/*
 * Checks the update card's texts and actions for the updater's states, first word for word in
 * English and then for what must survive translation. It also checks that the site card's title is
 * a bare host taken from the configured address.
 */
#include "src/ui/settings/about_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/core/deployment/deployment.h"
#include "src/service/update/update_status.h"

namespace kivora::ui::settings {
namespace {

using update::UpdateStatus;
using update::UpdateStatusKind;

constexpr uint8_t kEn = 0, kZh = 1, kJa = 2;
const std::string kInBackground = "New versions download in the background and install with a quick restart";

TEST(AboutTextsTest, EachUpdatePhaseHasItsTitleDescriptionLoaderAndButton) {
  struct Case {
    UpdateStatus status;
    UpdateCardTexts expected;
  };
  // A status is written as message, percent, kind, and the expected card as title, description,
  // busy, action. A new updater state needs its own row here.
  const std::vector<Case> cases = {
      {{"", 0, UpdateStatusKind::NotInstalled},
       {"App updates", "Only the installed app updates itself", false, UpdateAction::None}},
      {{"", 0, UpdateStatusKind::Idle}, {"App updates", kInBackground, false, UpdateAction::Check}},
      {{"", 0, UpdateStatusKind::Checking},
       {"Checking for updates…", kInBackground, true, UpdateAction::CheckDisabled}},
      {{"0.2.0", 42, UpdateStatusKind::Downloading},
       {"Downloading version 0.2.0 (42%)", kInBackground, true, UpdateAction::CheckDisabled}},
      {{"", 0, UpdateStatusKind::UpToDate}, {"You're up to date", kInBackground, false, UpdateAction::Check}},
      {{"0.2.0", 100, UpdateStatusKind::Ready},
       {"Version 0.2.0 is ready", "Installs when you close this window", false, UpdateAction::Restart}},
      {{"", 0, UpdateStatusKind::Failed}, {"Couldn't check for updates", kInBackground, false, UpdateAction::Check}},
  };
  for (const Case& c : cases) {
    // Adds the state's number to a failure, since all rows share one assertion.
    SCOPED_TRACE(static_cast<int>(c.status.kind));
    EXPECT_EQ(update_card_texts(c.status, kEn), c.expected);
  }
}

TEST(AboutTextsTest, TheVersionAndPercentStayAsTheyAreInEveryLanguage) {
  const UpdateStatus downloading{"0.2.0", 42, UpdateStatusKind::Downloading};
  for (uint8_t language : {kZh, kJa}) {
    const UpdateCardTexts texts = update_card_texts(downloading, language);
    // A title equal to the English one would mean that the translation is missing.
    EXPECT_NE(texts.title, "Downloading version 0.2.0 (42%)");
    // The translated title must keep the version before the percent. A lost version makes `find`
    // return `npos`, which is less than nothing, so the check fails then too.
    EXPECT_LT(texts.title.find("0.2.0"), texts.title.find("42")) << texts.title;
    EXPECT_NE(texts.description, kInBackground);
  }
  EXPECT_EQ(update_card_texts({"0.2.0", 100, UpdateStatusKind::Ready}, kJa).title,
            "バージョン 0.2.0 の準備ができました");
}

TEST(AboutTextsTest, TheSiteCardNamesTheSitesHost) {
  const std::string host = website_host();
  EXPECT_FALSE(host.empty());
  // A slash would mean that a scheme or a path was left in the name.
  EXPECT_EQ(host.find('/'), std::string::npos);
  // Compares with the configured address rather than a fixed host, so the test holds when that
  // address changes.
  EXPECT_NE(std::string(deployment::site_url).find(host), std::string::npos);
}

}  // namespace
}  // namespace kivora::ui::settings
