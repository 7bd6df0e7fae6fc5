#pragma once

// The feeds a refresh fetches and the fetch of each.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/result.h"
#include "src/core/config/config.h"
#include "src/core/feed/channel_feed.h"
#include "src/core/feed/thumb_feed.h"
#include "src/service/net/fetch.h"
#include "src/service/net/net_clients.h"
#include "src/runtime/async.h"
#include "src/core/store/state.h"
#include "src/feeds/sync/feed_format.h"

namespace kivora::sync {

enum class SourceKind {
  bundle,            // the service's bundle
  service_channel,   // a channel of the service's bundle or a custom subscription
  imported_channel,  // a feed the user added, or a channel of a bundle the user added
  imported_bundle,   // a bundle the user added
};

struct FeedJob {
  SourceKind kind = SourceKind::bundle;
  // Where the result is kept: the State.channels key of a channel, the import id of an
  // imported bundle, empty for the service's bundle.
  std::string key;
  std::string url;
  // Sent only while the document fetched with it is still stored.
  std::optional<std::string> entity_tag;
  std::string import_id;
};

using FeedPayload = std::variant<ThumbFeedWireIn, ChannelFeed, FeedBundle>;

struct FeedDone {
  FeedJob job;
  base::Result<net::FetchOutcome<FeedPayload>> outcome;
  // The items a fetched channel listed, when the bound on items per feed kept fewer.
  std::optional<size_t> items_listed;
};

// The service's bundle, the bundle channels, desktop custom subscriptions and imported feeds
// that the source selection takes. A bundle channel is found in the stored bundle; the caller
// asks again for those of a bundle that arrives (bundle_channel_jobs). The caller holds the
// state's lock.
std::vector<FeedJob> plan_feed_jobs(const Config& config, const State& state);

// The selected channels of the stored service bundle.
std::vector<FeedJob> bundle_channel_jobs(const Config& config, const State& state);

// The selected channels of an imported bundle, as stored under its import id.
std::vector<FeedJob> imported_bundle_channel_jobs(const Config& config, const State& state,
                                                  const std::string& import_id);

// Fetches one feed. A feed the user added is read by format detection after its body has
// arrived; a bundle where a channel was expected fails with "expected channel or RSS feed at
// {}, got bundle". A channel keeps its newest kItemsPerFeed items.
rt::Async<FeedDone> run_feed_job(net::NetClients net, FeedJob job);

}  // namespace kivora::sync
