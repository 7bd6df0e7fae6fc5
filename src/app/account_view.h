#pragma once

// What the Profile page shows of the account: who is signed in, the membership, the points and
// a device sign-in in progress.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "src/app/view_text.h"
#include "src/core/service_records/account_status.h"

namespace kivora::app {

struct AccountView {
  Text email;
  Text tier_label;
  Text expires_on;       // local date of the membership's end
  Text points_reset_on;  // local date of the points' reset
  Text sign_in_code;     // the user code of a device sign-in in progress
  uint32_t points_total = 0;
  uint32_t points_monthly_remaining = 0;
  uint32_t points_monthly_quota = 0;
  uint32_t points_bonus = 0;
  uint32_t custom_subs_active = 0;
  uint32_t custom_subs_max = 0;
  uint32_t sign_in_status = 0;
  bool signed_in = false;
  bool sign_in_running = false;
};

// What the sign-in slot holds when the view is built.
struct SignInProgress {
  std::string code;
  uint32_t status = 0;
  bool running = false;
};

// The tier's display name; without one the last tier slug with its first character in upper
// case (full Unicode case mapping).
std::string tier_label(const Status& status);

AccountView build_account_view(bool signed_in, const std::optional<Status>& status, const SignInProgress& sign_in);

}  // namespace kivora::app
