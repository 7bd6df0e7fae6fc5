#pragma once

namespace kivora::app {

struct AppShared;

// After every refresh and account change: keeps the account's status in the state (when it
// changed), and once the service has confirmed the member's tiers during this run cuts the
// bundle subscriptions down to what they allow (membership_tiers.h), saving the configuration
// and dropping the cached channels that fell out of the selection. Returns whether the source
// selection changed.
bool reconcile_account_and_sources(AppShared& shared);

}  // namespace kivora::app
