/*
 * Turns an account's state into the wording of the Profile page, with no drawing and no side
 * effects, so it can be tested without a window. profile_texts settles the sign-in state first,
 * then builds the account card from it; the membership card goes by the account's own fields.
 * Empty strings in the account stand for a value that is not there, and each has a wording of its
 * own.
 */
#include "src/ui/settings/profile_texts.h"

#include <string_view>

#include "src/app/account_view.h"
#include "src/core/i18n/translate.h"
#include "src/service/account/device_sign_in.h"

namespace kivora::ui::settings {
namespace {

// The English text is what the translation is looked up by, so a literal reworded in this file has
// to be reworded in the catalogue as well.
std::string profile_text(uint8_t language, std::string_view english) {
  return std::string(i18n::tr(language, english));
}

// The error status is read in the signed-out case alone, so a left-over error does not show during
// a new sign-in or after a successful one.
CardTexts account_card_texts(const app::AccountView& account, SignInDisplay display, uint8_t language) {
  switch (display) {
    case SignInDisplay::SignedIn:
      return {std::string(account.email.view()), profile_text(language, "Signed in")};
    case SignInDisplay::Pending: {
      // The code arrives a moment after the sign-in starts.
      std::string title = account.sign_in_code.view().empty()
                              ? profile_text(language, "Sign in")
                              : i18n::tr_format(language, "Enter code {} in your browser", account.sign_in_code.view());
      return {std::move(title), profile_text(language, "Waiting for you to allow this device…")};
    }
    case SignInDisplay::SignedOut:
      break;
  }
  // The invitation stays unless a status below replaces it. The switch has no default, so a number
  // without an enumerator, such as 7, keeps it too.
  std::string_view description = "Members get exclusive designers and channels. Signing in is free.";
  switch (static_cast<account::SignInStatus>(account.sign_in_status)) {
    case account::SignInStatus::Failed:
      description = "Couldn't reach kivora. Try again.";
      break;
    case account::SignInStatus::NotApproved:
      description = "The sign-in was denied or expired. Try again.";
      break;
    case account::SignInStatus::Idle:
      break;
  }
  return {profile_text(language, "Sign in"), profile_text(language, description)};
}

// The checks run from the broadest to the narrowest: not signed in, no tier, no expiry. An expiry
// date without a tier is therefore not shown. "Pro" with "2027-03-31" gives the title "Pro" and
// "Valid until 2027-03-31 · …".
CardTexts membership_card_texts(const app::AccountView& account, uint8_t language) {
  if (!account.signed_in) {
    return {profile_text(language, "Not signed in"),
            profile_text(language, "Public designers and sources only. Sign in for free to unlock member content.")};
  }
  if (account.tier_label.view().empty()) {
    return {profile_text(language, "No active membership"),
            profile_text(language, "Public designers and sources only.")};
  }
  // The tier's name is the service's, shown as it comes.
  std::string tier(account.tier_label.view());
  if (account.expires_on.view().empty()) {
    return {std::move(tier),
            profile_text(language, "No expiry · Exclusive designers and channels for your tier are unlocked.")};
  }
  return {std::move(tier),
          i18n::tr_format(language, "Valid until {} · Exclusive designers and channels for your tier are unlocked.",
                          account.expires_on.view())};
}

// The total is the account's own figure, not a sum made here. With 250 of 300 monthly, 1000 bonus
// and a total of 1250, the title reads "1250 pts available". The reset date sits in the middle of
// the sentence, hence two whole templates; the arguments must keep the order of their
// placeholders.
CardTexts points_card_texts(const app::AccountView& account, uint8_t language) {
  std::string description =
      account.points_reset_on.view().empty()
          ? i18n::tr_format(language, "Monthly: {} / {} · Bonus: {}", account.points_monthly_remaining,
                            account.points_monthly_quota, account.points_bonus)
          : i18n::tr_format(language, "Monthly: {} / {} (resets {}) · Bonus: {}", account.points_monthly_remaining,
                            account.points_monthly_quota, account.points_reset_on.view(), account.points_bonus);
  return {i18n::tr_format(language, "{} pts available", account.points_total), std::move(description)};
}

}  // namespace

// An error has no state of its own: it counts as signed out, and account_card_texts picks its
// wording.
SignInDisplay sign_in_display(const app::AccountView& account) {
  if (account.signed_in) return SignInDisplay::SignedIn;
  if (account.sign_in_running) return SignInDisplay::Pending;
  return SignInDisplay::SignedOut;
}

ProfileTexts profile_texts(const app::AccountView& account, uint8_t language) {
  ProfileTexts texts;
  texts.display = sign_in_display(account);
  // Needs the display state set just above.
  texts.account = account_card_texts(account, texts.display, language);
  texts.membership = membership_card_texts(account, language);
  if (texts.display == SignInDisplay::SignedIn) texts.points = points_card_texts(account, language);
  return texts;
}

}  // namespace kivora::ui::settings
