#include "src/app/reconcile.h"

#include "src/app/app_shared.h"
#include "src/app/membership_tiers.h"
#include "src/app/source_selection.h"

namespace kivora::app {

bool reconcile_account_and_sources(AppShared& shared) {
  const bool signed_in = shared.account->is_signed_in();
  std::optional<ThumbFeedWireIn> bundle;
  {
    auto state = shared.state->lock();
    std::optional<Status> status = signed_in ? shared.account->membership_status() : std::nullopt;
    // Signed in but not yet described by the service: what is stored stays.
    if ((!signed_in || status) && state->account != status) {
      state->account = std::move(status);
      save_state(shared, *state);
    }
    bundle = state->thumb;
  }
  if (!bundle) return false;
  const std::optional<std::vector<std::string>> tiers = shared.account->confirmed_tiers();
  if (!tiers) return false;
  {
    auto config = shared.config.lock();
    if (!apply_membership_tiers(*config, *bundle, *tiers)) return false;
    save_config(shared, *config);
  }
  auto state = shared.state->lock();
  const Config config = config_snapshot(shared);
  prune_channels(state->channels, source_selection(config, state->custom_subscriptions));
  save_state(shared, *state);
  return true;
}

}  // namespace kivora::app
