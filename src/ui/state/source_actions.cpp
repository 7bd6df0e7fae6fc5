/*
 * Connects source and preset actions of the UI with the steps that edit the configuration. Each
 * action passes a small step to change_selection, which gathers the tiers and the catalogue, lets
 * change_sources run the step on the Config and then refreshes the tray. The two handlers at the
 * end check and translate what a control delivers before they call such an action.
 */
#include "src/ui/state/source_actions.h"

#include <optional>
#include <utility>
#include <vector>

#include "src/app/tray_model.h"
#include "src/ui/state/config_change.h"
#include "src/ui/state/selection_steps.h"

namespace kivora::ui::state {
namespace {

// Runs `step(Config&, const ThumbFeedWireIn* catalogue, const tiers&) -> bool` the way every
// source action does. The catalogue is copied and the state's lock released before the
// configuration's is taken.
template <class F>
void change_selection(app::AppShared& shared, F&& step) {
  const std::vector<std::string> tiers = shared.account->account_summary();
  // The lock is a temporary that ends with this statement, so the step works on a private copy and
  // the two locks are not held together here.
  const std::optional<ThumbFeedWireIn> catalogue = shared.state->lock()->thumb;
  // Points into the local copy, or is null without a catalogue; a step must not keep it beyond its
  // own run.
  const ThumbFeedWireIn* bundle = catalogue ? &*catalogue : nullptr;
  change_sources(shared, [&](Config& config) { return std::forward<F>(step)(config, bundle, tiers); });
  // Runs whatever the step reported, so the tray is refreshed even when nothing changed.
  app::refresh_tray(shared);
}

using Tiers = std::vector<std::string>;

}  // namespace

void set_channel(app::AppShared& shared, const std::string& uuid, bool on) {
  change_selection(shared, [&](Config& config, const ThumbFeedWireIn* bundle, const Tiers& tiers) {
    return config.set_channel_subscribed(bundle, uuid, on, tiers);
  });
}

void set_group_channels(app::AppShared& shared, const std::string& designer, std::string_view group_key, bool on) {
  change_selection(shared, [&](Config& config, const ThumbFeedWireIn* bundle, const Tiers& tiers) {
    // The ids are worked out inside the step, so they come from the same catalogue and tiers that
    // the subscription change uses. Without a catalogue the list is empty.
    return config.set_channels_subscribed(bundle, group_channels(bundle, designer, group_key, on, tiers), on, tiers);
  });
}

void use_designer(app::AppShared& shared, const std::string& designer) {
  change_selection(shared, [&](Config& config, const ThumbFeedWireIn* bundle, const Tiers& tiers) {
    return config.use_designer(bundle, designer, tiers);
  });
}

void create_profile(app::AppShared& shared, std::string_view name) {
  change_selection(shared, [&](Config& config, const ThumbFeedWireIn* bundle, const Tiers&) {
    // The Config argument selects the overload that edits the configuration; passing `shared`
    // would call this function again. The same holds for rename_profile below.
    return create_profile(config, bundle, name);
  });
}

void rename_profile(app::AppShared& shared, const std::string& id, std::string_view name) {
  change_selection(
      shared, [&](Config& config, const ThumbFeedWireIn*, const Tiers&) { return rename_profile(config, id, name); });
}

void delete_profile(app::AppShared& shared, const std::string& id) {
  change_selection(shared, [&](Config& config, const ThumbFeedWireIn* bundle, const Tiers& tiers) {
    return config.delete_profile(bundle, id, tiers);
  });
}

void switch_profile(app::AppShared& shared, const std::string& id) {
  change_selection(shared, [&](Config& config, const ThumbFeedWireIn* bundle, const Tiers& tiers) {
    return config.switch_profile(bundle, id, tiers);
  });
}

void on_profile_select(const std::shared_ptr<app::AppShared>& shared, std::span<const std::string> shown_ids,
                       std::optional<size_t> index) {
  // The index refers to the ids as they were shown, so the caller has to pass that same list; an
  // index outside it does nothing.
  if (!shared || !index || *index >= shown_ids.size()) return;
  switch_profile(*shared, shown_ids[*index]);
}

void commit_preset_name(const std::shared_ptr<app::AppShared>& shared, PresetEditorMode mode, std::string_view text,
                        const std::string& active_id) {
  // The name is a view into `text` and is used only during this call. Blank input ends here,
  // before any lock is taken or the tray refreshed.
  const std::string_view name = trim_white_space(text);
  if (name.empty() || !shared) return;
  switch (mode) {
    case PresetEditorMode::NewPreset:
      return create_profile(*shared, name);
    case PresetEditorMode::RenamePreset:
      // Only renaming uses active_id; a new preset gets an id derived from its name.
      return rename_profile(*shared, active_id, name);
    case PresetEditorMode::None:
      return;
  }
}

}  // namespace kivora::ui::state
