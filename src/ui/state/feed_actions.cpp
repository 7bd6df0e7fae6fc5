/*
 * Carries out what the user does with imported feeds and opens the feed format page and the
 * current article. Configuration changes are saved under the configuration's lock and announced
 * after its release; removing a feed also cleans the cached state in between, under a lock of its
 * own. Opening an article looks the current item up in the cached channels, counts the click under
 * the state's lock and starts the opener once that lock is free.
 */
#include "src/ui/state/feed_actions.h"

#include <algorithm>
#include <optional>

#include "host/shell/shell_open.h"
#include "src/app/republish.h"
#include "src/app/ui_actions.h"
#include "src/core/deployment/deployment.h"
#include "src/desktop/platform/shell_open.h"
#include "src/ui/state/config_change.h"
#include "src/ui/state/selection_steps.h"

namespace kivora::ui::state {
namespace {

// What the usage report needs of the wallpaper being opened.
struct ArticleLink {
  std::string address;
  std::optional<std::string> source;  // the bundle source that carries its channel
};

// The bundle source with a channel `uuid` under any of its designers.
std::optional<std::string> source_of_channel(const State& state, const std::string& uuid) {
  if (!state.thumb) return std::nullopt;
  for (const ThumbSource& source : state.thumb->sources()) {
    for (const ThumbDesigner& designer : source.designers) {
      for (const ThumbChannel& channel : designer.channels) {
        if (channel.uuid == uuid) return source.name;
      }
    }
  }
  return std::nullopt;
}

// The current item as the first cached channel in key order holds it.
std::optional<ArticleLink> current_article(const State& state) {
  if (!state.current) return std::nullopt;
  // Pointers into the map's own keys: they hold as long as the caller keeps the state locked and
  // no channel is erased.
  std::vector<const std::string*> keys;
  for (const auto& [key, channel] : state.channels) keys.push_back(&key);
  // Sorting settles which channel counts when several hold the item: with it in both "a1" and
  // "b2", the link and source come from "a1".
  std::sort(keys.begin(), keys.end(), [](const std::string* a, const std::string* b) { return *a < *b; });
  for (const std::string* key : keys) {
    for (const FeedItem& item : state.channels.at(*key).feed.items) {
      // A key that no bundle channel bears leaves `source` empty, and the click then counts in the
      // total only.
      if (item.id == *state.current) return ArticleLink{item.external_url, source_of_channel(state, *key)};
    }
  }
  return std::nullopt;
}

}  // namespace

void set_external_feed_enabled(app::AppShared& shared, const std::string& id, bool on) {
  change_sources(shared, [&](Config& config) { return config.set_external_feed_enabled(id, on); });
}

void set_bundle_channels(app::AppShared& shared, const std::string& id, const std::vector<std::string>& keys, bool on) {
  // The inner call picks the overload that takes a Config, so this does not call itself.
  change_sources(shared, [&](Config& config) { return set_bundle_channels(config, id, keys, on); });
}

void remove_external_feed(app::AppShared& shared, const std::string& id) {
  // Written out instead of using change_sources, because the cached state has to be cleaned
  // between saving the configuration and telling the coordinator.
  bool removed = false;
  {
    auto config = shared.config.lock();
    removed = config->remove_external_feed(id);
    if (removed) app::save_config(shared, *config);
  }
  if (!removed) {
    app::publish_ui_snapshot(shared);
    return;
  }
  {
    auto state = shared.state->lock();
    state->external_thumbs.erase(id);
    // The closing colon keeps other feeds out: "ext:ext_1:" matches "ext:ext_1:x" but not
    // "ext:ext_10:x".
    const std::string prefix = "ext:" + id + ":";
    std::erase_if(state->channels, [&](const auto& entry) { return entry.first.starts_with(prefix); });
    app::save_state(shared, *state);
  }
  app::clear_import_message(shared);
  shared.commands.send({app::command::ConfigChanged{app::ConfigChange::Sources}});
}

bool commit_feed_url(app::AppShared* shared, std::string_view text) {
  const std::string_view address = trim_white_space(text);
  if (address.empty() || !shared) return false;
  shared->commands.send({app::command::ImportFeed{std::string(address)}});
  return true;
}

std::string feed_spec_address(app::AppShared* shared, uint8_t language) {
  std::string site(deployment::site_url);
  // 0 to 2 are cast to a Language; a larger number, such as 9, falls back to English.
  Language chosen = language <= 2 ? static_cast<Language>(language) : Language::English;
  if (shared) {
    auto config = shared->config.lock();
    site = config->site_url;
    chosen = config->language;
  }
  while (site.ends_with('/')) site.pop_back();
  return site + "/feed-spec/?lang=" + std::string(i18n::language_code(chosen));
}

void open_feed_spec(app::AppShared* shared, uint8_t language) {
  platform::shell_open(feed_spec_address(shared, language));
}

void open_current_article(app::AppShared& shared) {
  // The lock lasts for this statement only, so it is released before the state is locked below.
  const bool send_telemetry = shared.config.lock()->send_telemetry;
  std::optional<ArticleLink> link;
  {
    auto state = shared.state->lock();
    link = current_article(*state);
    // Only a web address is opened, so only one counts as a click.
    if (!link || !host::shell::is_web_address(link->address)) return;
    if (send_telemetry) {
      app::count_one(state->telemetry.article_clicks);
      if (link->source) app::count_one(state->telemetry.source_clicks[*link->source]);
      app::save_state(shared, *state);
    }
  }
  // Runs after the state's lock is released, so starting another program does not hold up those
  // waiting for it.
  platform::shell_open(link->address);
}

}  // namespace kivora::ui::state
