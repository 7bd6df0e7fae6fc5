#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "src/service/account/account_client.h"
#include "src/service/account/wire_records.h"
#include "src/runtime/async.h"

namespace kivora::account {

// Reads the member's account (GET {base}/api/me with the session token) and makes it the
// account client's status and tier slugs. None without a session, or when the service refuses
// the session (which ends it). Errors of the answer carry the context "account".
rt::Async<base::Result<std::optional<Status>>> fetch_me(std::shared_ptr<AccountClient> account);

// The end of the member's current membership: the latest `expires_at` (by byte order) of the
// memberships of exactly that tier; none without a tier or such a membership.
std::optional<std::string> membership_expiry(const std::optional<std::string>& tier_slug,
                                             const std::vector<MeMembership>& memberships);

}  // namespace kivora::account
