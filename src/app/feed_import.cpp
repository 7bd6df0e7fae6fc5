#include "src/app/feed_import.h"

#include <variant>

#include "src/app/app_shared.h"
#include "src/app/imported_feeds.h"
#include "src/app/ui_snapshot.h"
#include "src/core/i18n/translate.h"
#include "src/feeds/fetch/feed_fetch.h"
#include "src/feeds/rss/title_from_url.h"
#include "src/feeds/rss/xml_feed.h"
#include "src/feeds/sync/check_feed_url.h"
#include "src/feeds/sync/feed_format.h"

namespace kivora::app {
namespace {

// Ends the import with its message: an error or a result, the other one emptied; neither after
// an unchanged answer.
void finish_import(AppShared& shared, std::string error, std::string result) {
  auto import = shared.import_status.lock();
  import->busy = false;
  import->error = std::move(error);
  import->result = std::move(result);
}

void remember_entity_tag(State& state, const std::string& address, const std::optional<std::string>& entity_tag) {
  if (entity_tag) state.etags[address] = *entity_tag;
}

std::size_t channel_count(const ThumbFeedWireIn& bundle) {
  std::size_t count = 0;
  for (const ThumbSource& source : bundle.sources()) {
    for (const ThumbDesigner& designer : source.designers) count += designer.channels.size();
  }
  return count;
}

std::string import_bundle(AppShared& shared, const std::string& id, const std::string& address, sync::FeedBundle bundle,
                          const std::optional<std::string>& entity_tag, Language language) {
  const std::size_t count = channel_count(bundle.feed);
  {
    auto config = shared.config.lock();
    upsert_imported_bundle(*config, id, address, bundle.title, bundle.feed, true);
    save_config(shared, *config);
  }
  std::string result = i18n::tr_format(language, "Imported bundle: {} ({} channels)", bundle.title, count);
  {
    auto state = shared.state->lock();
    remember_entity_tag(*state, address, entity_tag);
    state->external_thumbs[id] = CachedExternalThumb{
        .url = address,
        .title = std::move(bundle.title),
        .description = std::move(bundle.description),
        .favicon = std::move(bundle.favicon),
        .feed = std::move(bundle.feed),
    };
    save_state(shared, *state);
  }
  return result;
}

std::string import_channel(AppShared& shared, const std::string& id, const std::string& address,
                           sync::FeedChannel channel, const std::optional<std::string>& entity_tag, Language language) {
  const std::string key = sync::self_channel_key(id);
  channel.channel.uuid = key;
  const std::string title = channel.title().value_or(rss::title_from_url(address));
  const bool rss_feed = channel.kind == sync::ChannelKind::rss;
  const std::size_t kept = channel.kept_items();
  {
    auto config = shared.config.lock();
    upsert_imported_feed(*config, id, address, rss_feed ? ExternalFeedKind::Rss : ExternalFeedKind::Channel, title,
                         true);
    save_config(shared, *config);
  }
  {
    auto state = shared.state->lock();
    remember_entity_tag(*state, address, entity_tag);
    state->channels[key] = CachedChannel{.url = address, .feed = std::move(channel.channel)};
    save_state(shared, *state);
  }
  const std::string_view label = i18n::tr(language, rss_feed ? "RSS feed" : "JSON channel");
  return i18n::tr_format(language, "Imported {}: {} ({} wallpapers)", label, title, kept);
}

}  // namespace

void request_import_feed(const std::shared_ptr<AppShared>& shared, const std::string& address) {
  const Language language = config_snapshot(*shared).language;
  base::Result<std::string> checked = sync::check_feed_url(address);
  {
    auto import = shared->import_status.lock();
    // The import that runs keeps its state and its message to come.
    if (import->busy) return;
    if (!checked.ok()) {
      import->error = std::string(i18n::tr(language, "Enter a valid http:// or https:// feed URL."));
      import->result.clear();
    }
  }
  if (!checked.ok()) {
    publish_ui_snapshot(*shared);
    return;
  }
  {
    auto import = shared->import_status.lock();
    if (import->busy) return;
    import->busy = true;
    import->error.clear();
    import->result.clear();
  }
  publish_ui_snapshot(*shared);
  shared->runtime.spawn(import_feed_task(shared, std::move(checked).take())).detach();
}

rt::Async<void> import_feed_task(std::shared_ptr<AppShared> shared, std::string address) {
  const Language language = config_snapshot(*shared).language;
  const std::string id = external_feed_id(address);
  auto fetching = net::fetch_body(shared->account_client, address, std::nullopt);
  auto fetched = co_await std::move(fetching);
  if (!fetched.ok()) {
    finish_import(*shared, i18n::tr_format(language, "Could not reach feed: {}", fetched.error().outermost()), "");
    publish_ui_snapshot(*shared);
    co_return;
  }
  auto* body = std::get_if<net::Fetched<std::string>>(&*fetched);
  if (body == nullptr) {  // unchanged, though nothing was asked to be
    finish_import(*shared, "", "");
    publish_ui_snapshot(*shared);
    co_return;
  }
  base::Result<sync::DetectedFeed> detected = sync::detect_feed_format(body->payload, address, id, true);
  if (!detected.ok()) {
    const base::Error& error = detected.error();
    std::string message = error.kind<rss::NoImages>() != nullptr
                              ? std::string(i18n::tr(language, "No images found in this feed."))
                              : i18n::tr_format(language, "Could not parse feed: {}", error.outermost());
    finish_import(*shared, std::move(message), "");
    publish_ui_snapshot(*shared);
    co_return;
  }
  std::string result;
  if (auto* bundle = std::get_if<sync::FeedBundle>(&*detected)) {
    result = import_bundle(*shared, id, address, std::move(*bundle), body->entity_tag, language);
  } else {
    result = import_channel(*shared, id, address, std::move(std::get<sync::FeedChannel>(*detected)), body->entity_tag,
                            language);
  }
  finish_import(*shared, "", std::move(result));
  shared->commands.send(AppCommand{command::ConfigChanged{ConfigChange::Sources}});
}

}  // namespace kivora::app
