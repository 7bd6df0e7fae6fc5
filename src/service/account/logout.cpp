#include "src/service/account/logout.h"

#include "base/log.h"
#include "src/service/account/answer.h"
#include "src/service/account/log_target.h"

namespace kivora::account {

rt::Async<void> logout(std::shared_ptr<AccountClient> account, std::function<void()> account_changed) {
  if (std::optional<std::string> session = account->session_token()) {
    auto sent = co_await account->http().send(account_request(*account, "POST", "/api/auth/logout", session));
    if (!sent.ok()) LOG_WARN(kLogTarget, "sign out on the server: {}", sent.error().to_string());
  }
  co_await account->forget_access_token();
  account->end_member_session();
  if (account_changed) account_changed();
}

}  // namespace kivora::account
