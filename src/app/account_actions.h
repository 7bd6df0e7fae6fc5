#pragma once

// The coordinator's account work: device sign-in and sign-out, the member account check at
// start, and the load of the custom-subscription catalogue and list. Everything that waits on
// the service runs as a task that reports back by command or republishes by itself.

#include <memory>

#include "src/service/account/account_client.h"
#include "src/app/app_command.h"
#include "src/runtime/async.h"

namespace kivora::app {

struct AppShared;

// Starts a device sign-in, replacing (and aborting) one that runs; the slot shows it.
void start_sign_in(const std::shared_ptr<AppShared>& shared);
// Aborts the sign-in that runs and empties the slot.
void cancel_sign_in(const std::shared_ptr<AppShared>& shared);
// Signs out in a task, which reports AccountChanged.
void sign_out(const std::shared_ptr<AppShared>& shared);

// Reads the member's account; reports AccountChanged when it could, logs "member account: {}"
// otherwise.
rt::Async<void> member_account_task(std::shared_ptr<account::AccountClient> account, CommandSender commands);
void start_member_account_task(const std::shared_ptr<AppShared>& shared);

// Loads the custom-subscription catalogue and list in a task, the custom form busy meanwhile.
// False, with nothing done, when not signed in.
bool refresh_account_view(const std::shared_ptr<AppShared>& shared);

}  // namespace kivora::app
