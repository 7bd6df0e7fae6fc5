#include "src/app/sync_refresh/feed_jobs.h"

#include <fmt/format.h>

#include <utility>

#include "src/app/source_selection.h"
#include "src/core/config/bundle_channels.h"
#include "src/core/feed/newest_items.h"
#include "src/core/feed/service_address.h"
#include "src/feeds/fetch/feed_fetch.h"
#include "src/core/i18n/language.h"

namespace kivora::sync {

namespace {

std::optional<std::string> stored_tag(const State& state, const std::string& url, bool document_stored) {
  if (!document_stored) return std::nullopt;
  auto tag = state.etags.find(url);
  if (tag == state.etags.end()) return std::nullopt;
  return tag->second;
}

FeedJob channel_job(SourceKind kind, std::string key, std::string url, const State& state,
                    std::string import_id = {}) {
  auto stored = state.channels.find(key);
  const bool document_stored = stored != state.channels.end() && stored->second.url == url;
  auto tag = stored_tag(state, url, document_stored);
  return FeedJob{kind, std::move(key), std::move(url), std::move(tag), std::move(import_id)};
}

template <class T>
FeedDone done(FeedJob job, base::Result<net::FetchOutcome<T>> outcome) {
  if (!outcome.ok()) return FeedDone{std::move(job), std::move(outcome).error(), std::nullopt};
  if (std::holds_alternative<net::NotModified>(*outcome)) {
    net::FetchOutcome<FeedPayload> unchanged = net::NotModified{};
    return FeedDone{std::move(job), std::move(unchanged), std::nullopt};
  }
  auto& fetched = std::get<net::Fetched<T>>(*outcome);
  net::FetchOutcome<FeedPayload> payload =
      net::Fetched<FeedPayload>{FeedPayload(std::move(fetched.payload)), std::move(fetched.entity_tag)};
  return FeedDone{std::move(job), std::move(payload), std::nullopt};
}

// What a feed the user added turned out to be, as the job expects it, and how many items it
// listed when the bound cut them.
base::Result<FeedPayload> detected_payload(const FeedJob& job, std::string body, std::optional<size_t>& listed) {
  auto detected = detect_feed_format(body, job.url, job.import_id, false);
  if (!detected.ok()) return std::move(detected).error();
  if (job.kind == SourceKind::imported_bundle) {
    if (auto* bundle = std::get_if<FeedBundle>(&*detected)) return FeedPayload(std::move(*bundle));
    return base::Error(fmt::format("expected bundle at {}, got channel", job.url));
  }
  auto* channel = std::get_if<FeedChannel>(&*detected);
  if (channel == nullptr) return base::Error(fmt::format("expected channel or RSS feed at {}, got bundle", job.url));
  channel->channel.uuid = job.key;
  if (channel->items_with_image > channel->kept_items()) listed = channel->items_with_image;
  return FeedPayload(std::move(channel->channel));
}

}  // namespace

std::vector<FeedJob> bundle_channel_jobs(const Config& config, const State& state) {
  std::vector<FeedJob> jobs;
  if (!state.thumb) return jobs;
  const app::SourceSelection selection = app::source_selection(config, state.custom_subscriptions);
  for (const std::string& uuid : config.subscriptions) {
    if (!selection.subscriptions.contains(uuid)) continue;
    const ThumbChannel* channel = app::find_channel(*state.thumb, uuid);
    if (channel == nullptr || channel->feed_url.empty()) continue;
    jobs.push_back(channel_job(SourceKind::service_channel, uuid, channel->feed_url, state));
  }
  return jobs;
}

std::vector<FeedJob> imported_bundle_channel_jobs(const Config& config, const State& state,
                                                  const std::string& import_id) {
  std::vector<FeedJob> jobs;
  auto stored = state.external_thumbs.find(import_id);
  if (stored == state.external_thumbs.end()) return jobs;
  for (const ExternalFeedSource& feed : config.external_feeds) {
    if (feed.id != import_id || !feed.enabled || feed.kind != ExternalFeedKind::Bundle) continue;
    for (const std::string& uuid : feed.selected_channels) {
      const ThumbChannel* channel = app::find_channel(stored->second.feed, uuid);
      if (channel == nullptr || channel->feed_url.empty()) continue;
      jobs.push_back(channel_job(SourceKind::imported_channel, fmt::format("ext:{}:{}", import_id, uuid),
                                 channel->feed_url, state, import_id));
    }
  }
  return jobs;
}

std::vector<FeedJob> plan_feed_jobs(const Config& config, const State& state) {
  std::vector<FeedJob> jobs;
  std::string bundle = bundle_url(config.site_url, i18n::language_code(config.language));
  auto bundle_tag = stored_tag(state, bundle, state.thumb && state.thumb_url == bundle);
  jobs.push_back(FeedJob{SourceKind::bundle, {}, std::move(bundle), std::move(bundle_tag), {}});

  for (FeedJob& job : bundle_channel_jobs(config, state)) jobs.push_back(std::move(job));

  const app::SourceSelection selection = app::source_selection(config, state.custom_subscriptions);
  for (const CustomSubscription& subscription : state.custom_subscriptions) {
    if (!selection.desktop_customs.contains(subscription.combo_uuid) || subscription.feed_url.empty()) continue;
    jobs.push_back(channel_job(SourceKind::service_channel, subscription.combo_uuid, subscription.feed_url, state));
  }

  for (const ExternalFeedSource& feed : config.external_feeds) {
    if (!feed.usable()) continue;
    if (feed.kind == ExternalFeedKind::Bundle) {
      auto stored = state.external_thumbs.find(feed.id);
      const bool document_stored = stored != state.external_thumbs.end() && stored->second.url == feed.url;
      jobs.push_back(FeedJob{SourceKind::imported_bundle, feed.id, feed.url,
                             stored_tag(state, feed.url, document_stored), feed.id});
    } else {
      jobs.push_back(channel_job(SourceKind::imported_channel, fmt::format("ext:{}:self", feed.id), feed.url,
                                 state, feed.id));
    }
  }
  return jobs;
}

rt::Async<FeedDone> run_feed_job(net::NetClients net, FeedJob job) {
  switch (job.kind) {
    case SourceKind::bundle: {
      auto fetched = co_await net::fetch_bundle(std::move(net), job.url, job.entity_tag);
      co_return done(std::move(job), std::move(fetched.outcome));
    }
    case SourceKind::service_channel: {
      auto fetched = co_await net::fetch_channel(std::move(net), job.url, job.entity_tag);
      std::optional<size_t> listed;
      if (fetched.outcome.ok()) {
        if (auto* channel = std::get_if<net::Fetched<ChannelFeed>>(&*fetched.outcome)) {
          const size_t items = keep_newest_items(channel->payload.items);
          if (items > channel->payload.items.size()) listed = items;
        }
      }
      FeedDone finished = done(std::move(job), std::move(fetched.outcome));
      finished.items_listed = listed;
      co_return finished;
    }
    case SourceKind::imported_channel:
    case SourceKind::imported_bundle:
      break;
  }
  auto body = co_await net::fetch_body(std::move(net), job.url, job.entity_tag);
  if (!body.ok()) co_return FeedDone{std::move(job), std::move(body).error(), std::nullopt};
  if (std::holds_alternative<net::NotModified>(*body)) {
    net::FetchOutcome<FeedPayload> unchanged = net::NotModified{};
    co_return FeedDone{std::move(job), std::move(unchanged), std::nullopt};
  }
  auto& fetched = std::get<net::Fetched<std::string>>(*body);
  std::optional<size_t> listed;
  auto payload = detected_payload(job, std::move(fetched.payload), listed);
  if (!payload.ok()) co_return FeedDone{std::move(job), std::move(payload).error(), std::nullopt};
  net::FetchOutcome<FeedPayload> outcome = net::Fetched<FeedPayload>{std::move(*payload), std::move(fetched.entity_tag)};
  co_return FeedDone{std::move(job), std::move(outcome), listed};
}

}  // namespace kivora::sync
