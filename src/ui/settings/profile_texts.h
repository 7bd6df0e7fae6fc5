#pragma once

// What the Profile page says about the account, apart from how it is drawn: the sign-in state
// the page is in, and the titles and descriptions of its three cards in the view data's
// language.

#include <cstdint>
#include <optional>
#include <string>

namespace kivora::app {
struct AccountView;
}

namespace kivora::ui::settings {

// Signed in wins over a sign-in in progress, which wins over any error of the last one.
enum class SignInDisplay : uint8_t { SignedIn, Pending, SignedOut };

SignInDisplay sign_in_display(const app::AccountView& account);

struct CardTexts {
  std::string title;
  std::string description;
  friend bool operator==(const CardTexts&, const CardTexts&) = default;
};

struct ProfileTexts {
  SignInDisplay display = SignInDisplay::SignedOut;
  CardTexts account;
  CardTexts membership;
  // Only while signed in.
  std::optional<CardTexts> points;
};

// `language`: 0 English, 1 Simplified Chinese, 2 Japanese.
ProfileTexts profile_texts(const app::AccountView& account, uint8_t language);

}  // namespace kivora::ui::settings
