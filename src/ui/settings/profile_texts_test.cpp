/*
 * Checks the Profile page's wording for made-up accounts, with no window or store. Two builders
 * make signed-in and signed-out accounts; a table runs them through profile_texts in English and
 * compares whole cards. Two further tests cover the order of precedence and the translations.
 */
#include "src/ui/settings/profile_texts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "src/app/account_view.h"

namespace kivora::ui::settings {
namespace {

// The language codes profile_texts takes, as listed at its declaration.
constexpr uint8_t kEnglish = 0, kChinese = 1, kJapanese = 2;

// An account with a fixed address and fixed points, where 250 left this month and 1000 bonus make
// the total of 1250. An empty argument means no tier, no expiry or no reset date, which lets a row
// switch off one part of the wording at a time.
app::AccountView signed_in(std::string tier, std::string expires, std::string resets) {
  app::AccountView account;
  account.signed_in = true;
  account.email = "ann@kivora.example";
  account.tier_label = brix::SharedString(std::move(tier));
  account.expires_on = brix::SharedString(std::move(expires));
  account.points_reset_on = brix::SharedString(std::move(resets));
  account.points_total = 1250;
  account.points_monthly_remaining = 250;
  account.points_monthly_quota = 300;
  account.points_bonus = 1000;
  return account;
}

// The status is a plain number, so a row can also pass one that has no enumerator. As the table
// expects, 0 gives the invitation, 1 the denied or expired text and 2 the unreachable one.
app::AccountView signed_out(uint32_t status, bool running = false, std::string code = "") {
  app::AccountView account;
  account.sign_in_status = status;
  account.sign_in_running = running;
  account.sign_in_code = brix::SharedString(std::move(code));
  return account;
}

// The membership card shared by the rows that are not signed in, whatever their error or pending
// state.
const std::string kNotSignedIn = "Not signed in";
const std::string kPublicOnlyInvite = "Public designers and sources only. Sign in for free to unlock member content.";

// Each row goes through profile_texts once, and all its parts are compared, so a change to one
// card that also alters another shows up here.
TEST(ProfileTextsTest, EachAccountStateSaysWhatTheCardsShow) {
  // One account and everything the page should say about it; the name appears in the failure
  // message.
  struct Case {
    const char* name;
    app::AccountView account;
    SignInDisplay display;
    CardTexts account_card;
    CardTexts membership;
    std::optional<CardTexts> points;
  };
  // The signed-out rows change the status, then the running flag and the code; the signed-in rows
  // change tier, expiry and reset date. The pending row with status 1 shows that the error text
  // gives way to the waiting text.
  const std::vector<Case> cases = {
      {"signed out",
       signed_out(0),
       SignInDisplay::SignedOut,
       {"Sign in", "Members get exclusive designers and channels. Signing in is free."},
       {kNotSignedIn, kPublicOnlyInvite},
       std::nullopt},
      {"denied or expired",
       signed_out(1),
       SignInDisplay::SignedOut,
       {"Sign in", "The sign-in was denied or expired. Try again."},
       {kNotSignedIn, kPublicOnlyInvite},
       std::nullopt},
      {"service unreachable",
       signed_out(2),
       SignInDisplay::SignedOut,
       {"Sign in", "Couldn't reach kivora. Try again."},
       {kNotSignedIn, kPublicOnlyInvite},
       std::nullopt},
      {"a status the page does not know",
       signed_out(7),
       SignInDisplay::SignedOut,
       {"Sign in", "Members get exclusive designers and channels. Signing in is free."},
       {kNotSignedIn, kPublicOnlyInvite},
       std::nullopt},
      {"pending before the code",
       signed_out(0, true),
       SignInDisplay::Pending,
       {"Sign in", "Waiting for you to allow this device…"},
       {kNotSignedIn, kPublicOnlyInvite},
       std::nullopt},
      {"pending with the code",
       signed_out(0, true, "WDJB-MJHT"),
       SignInDisplay::Pending,
       {"Enter code WDJB-MJHT in your browser", "Waiting for you to allow this device…"},
       {kNotSignedIn, kPublicOnlyInvite},
       std::nullopt},
      {"pending wins over an error",
       signed_out(1, true, "WDJB-MJHT"),
       SignInDisplay::Pending,
       {"Enter code WDJB-MJHT in your browser", "Waiting for you to allow this device…"},
       {kNotSignedIn, kPublicOnlyInvite},
       std::nullopt},
      {"a tier without expiry",
       signed_in("Pro", "", "2027-01-01"),
       SignInDisplay::SignedIn,
       {"ann@kivora.example", "Signed in"},
       {"Pro", "No expiry · Exclusive designers and channels for your tier are unlocked."},
       CardTexts{"1250 pts available", "Monthly: 250 / 300 (resets 2027-01-01) · Bonus: 1000"}},
      {"a tier with expiry, no reset date",
       signed_in("Pro", "2027-03-31", ""),
       SignInDisplay::SignedIn,
       {"ann@kivora.example", "Signed in"},
       {"Pro", "Valid until 2027-03-31 · Exclusive designers and channels for your tier are unlocked."},
       CardTexts{"1250 pts available", "Monthly: 250 / 300 · Bonus: 1000"}},
      {"no tier",
       signed_in("", "", ""),
       SignInDisplay::SignedIn,
       {"ann@kivora.example", "Signed in"},
       {"No active membership", "Public designers and sources only."},
       CardTexts{"1250 pts available", "Monthly: 250 / 300 · Bonus: 1000"}},
  };
  for (const Case& c : cases) {
    // The rows share the checks below, so without the name a failure would not tell which row it
    // came from.
    SCOPED_TRACE(c.name);
    const ProfileTexts texts = profile_texts(c.account, kEnglish);
    // These checks do not stop the test, so one wrong card still leaves the others and the later
    // rows reported.
    EXPECT_EQ(texts.display, c.display);
    EXPECT_EQ(texts.account, c.account_card);
    EXPECT_EQ(texts.membership, c.membership);
    // An empty optional equals just another empty one, so the signed-out rows also prove that
    // there is no points card.
    EXPECT_EQ(texts.points, c.points);
  }
}

// Signed in wins even over a sign-in still marked running; a running sign-in still shows the
// membership card of someone not signed in.
TEST(ProfileTextsTest, SignedInWinsOverAPendingSignIn) {
  // Both flags and a code are set at once, so the result depends on nothing but the order of the
  // checks in sign_in_display.
  app::AccountView account = signed_in("Pro", "", "");
  account.sign_in_running = true;
  account.sign_in_code = "WDJB-MJHT";
  EXPECT_EQ(sign_in_display(account), SignInDisplay::SignedIn);
  // The title is the address and not "Enter code …", so the card follows the same precedence as
  // the display state.
  EXPECT_EQ(profile_texts(account, kEnglish).account.title, "ann@kivora.example");
}

// The page's texts come from the catalogue; names and numbers stay as they are.
TEST(ProfileTextsTest, TextsAreTranslatedButNamesAndNumbersAreNot) {
  // Has a tier and an expiry date, so that a name and a date both pass through the translated
  // wording.
  const app::AccountView account = signed_in("Pro", "2027-03-31", "");
  const ProfileTexts japanese = profile_texts(account, kJapanese);
  EXPECT_EQ(japanese.account.title, "ann@kivora.example");
  EXPECT_EQ(japanese.account.description, "サインイン済み");
  EXPECT_EQ(japanese.membership.title, "Pro");
  // Looks for the date alone, as the sentence around it is in Japanese and its wording may change.
  EXPECT_NE(japanese.membership.description.find("2027-03-31"), std::string::npos);
  // Stops the test when there are no points, because the next line reads through the optional.
  ASSERT_TRUE(japanese.points);
  EXPECT_EQ(japanese.points->title, "利用可能 1250 pt");

  // Status 2 takes the branch with the unreachable text. The checks ask just that the Chinese
  // differs from the English, so the catalogue's wording can be improved without touching this
  // test.
  const ProfileTexts chinese = profile_texts(signed_out(2), kChinese);
  EXPECT_NE(chinese.account.title, "Sign in");
  EXPECT_NE(chinese.account.description, "Couldn't reach kivora. Try again.");
  EXPECT_NE(chinese.membership.title, kNotSignedIn);
}

}  // namespace
}  // namespace kivora::ui::settings
