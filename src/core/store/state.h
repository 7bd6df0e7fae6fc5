#pragma once

// Everything the program fetched, downloaded, chose or counted that must survive a restart,
// kept as state.json: one compact JSON object with thirteen keys, all written every time.
// No key is required; a missing key keeps the member's default, and only the optional
// members accept null.

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "src/core/feed/cache_records.h"
#include "src/core/feed/thumb_feed.h"
#include "lib/json/declare.h"
#include "src/core/service_records/account_status.h"
#include "src/core/service_records/custom_catalog.h"
#include "src/core/service_records/custom_subscription.h"
#include "src/core/store/state_snapshot.h"
#include "src/core/store/telemetry_state.h"

namespace kivora {

struct State {
  // The service's bundle as last fetched; written in its JSON Feed envelope.
  std::optional<ThumbFeedWireIn> thumb;
  // Where "thumb" came from; set together with it.
  std::string thumb_url;
  // Channel documents by the source key the feed sync fetched them under.
  std::unordered_map<std::string, CachedChannel> channels;
  // External bundles by source key.
  std::unordered_map<std::string, CachedExternalThumb> external_thumbs;
  // Request address -> entity tag of its last response.
  std::unordered_map<std::string, std::string> etags;
  // Image address -> the downloaded file.
  std::unordered_map<std::string, CachedFile> files;
  // Wallpaper item id -> how often it was set; no entry counts as 0.
  std::unordered_map<std::string, uint32_t> shown;
  // The id of the item on the desktop.
  std::optional<std::string> current;
  std::optional<RefreshResult> last_refresh;
  std::optional<Status> account;
  std::vector<CustomSubscription> custom_subscriptions;
  std::optional<CustomCatalog> custom_catalog;
  TelemetryState telemetry;

  // The number of the last snapshot taken of this record; not part of the file.
  uint64_t generation = 0;

  friend bool operator==(const State&, const State&) = default;
};

const json::RecordDesc& json_record(std::type_identity<State>);

}  // namespace kivora

namespace kivora::store {

// Takes the next numbered snapshot: raises state.generation and writes the whole document.
// Call it while holding the state's lock, so that the numbers follow the order of the
// changes. Should the document not fit in memory, the bytes are empty (the save skips them)
// and the number is still used up.
StateSnapshot serialize_state(State& state);

}  // namespace kivora::store
