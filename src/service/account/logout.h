#pragma once

#include <functional>
#include <memory>

#include "src/service/account/account_client.h"
#include "src/runtime/async.h"

namespace kivora::account {

// The sign-out: tells the service (POST {base}/api/auth/logout, its answer unread; no answer
// is a Warn line), then, whatever happened, empties the access token, ends the member session
// and reports the changed account.
rt::Async<void> logout(std::shared_ptr<AccountClient> account, std::function<void()> account_changed);

}  // namespace kivora::account
