#pragma once

// Device-code sign-in: the program asks the sign-in host for a user code, shows it, opens the
// verification page and polls until the member allows the device there, refuses, or the code
// expires. One task per sign-in; aborting it stops it at its next wait, and what it stored
// already stays.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "src/service/account/account_client.h"
#include "src/runtime/async.h"

namespace kivora::account {

// What the sign-in leaves in the coordinator's sign-in slot when it ends.
enum class SignInStatus : uint8_t {
  Idle = 0,         // signed in (or nothing to report)
  NotApproved = 1,  // refused, expired, or a status word the program does not know
  Failed = 2,       // the start failed, or six polls in a row failed
};

// The coordinator's side of a sign-in.
class SignInHost {
 public:
  virtual ~SignInHost() = default;
  // The user code arrived: the slot shows it and the view data is published again.
  virtual void show_user_code(std::string user_code) = 0;
  // Opens the verification page in the browser (kivora::platform::shell_open).
  virtual void open_page(std::string_view address);
  // The account changed (AccountChanged on the command channel).
  virtual void account_changed() = 0;
  // The sign-in ended: the slot is emptied with the status and the view data published.
  virtual void finished(SignInStatus status) = 0;
};

// The task body. The sign-in requests go to the account client's base address:
// POST {base}/api/device/start {"name"} and POST {base}/api/device/poll {"device_code"}.
rt::Async<void> device_sign_in(std::shared_ptr<AccountClient> account, std::shared_ptr<SignInHost> host);

}  // namespace kivora::account
