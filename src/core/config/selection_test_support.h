#pragma once

// Small bundles and configurations for the tests of the source selection.

#include <optional>
#include <string>
#include <vector>

#include "src/core/config/config.h"
#include "src/core/feed/thumb_feed.h"
#include "host/shell/testing/scoped_env.h"

namespace kivora::testing {

inline ThumbChannel channel(std::string uuid, std::optional<std::string> min_tier = std::nullopt,
                            std::vector<std::string> aspect_ratios = {"16:9"}) {
  ThumbChannel made;
  made.uuid = std::move(uuid);
  made.name = made.uuid;
  made.min_tier = std::move(min_tier);
  made.aspect_ratios = std::move(aspect_ratios);
  return made;
}

inline ThumbDesigner designer(std::string name, std::vector<ThumbChannel> channels) {
  ThumbDesigner made;
  made.title = name + " title";
  made.name = std::move(name);
  made.channels = std::move(channels);
  return made;
}

inline ThumbSource source(std::string name, std::vector<ThumbDesigner> designers,
                          std::optional<std::string> group = std::nullopt) {
  ThumbSource made;
  made.name = std::move(name);
  made.designers = std::move(designers);
  made.group = std::move(group);
  return made;
}

inline ThumbFeedWireIn bundle(std::vector<ThumbSource> sources) {
  ThumbFeedWireIn made;
  made.sources() = std::move(sources);
  return made;
}

// ada: a1 (news), a2 (news, "pro"), a3 (tech); bo: b1 (news), b2 (tech, "pro");
// cy: only a 4:3 channel; dee: only d1 ("pro").
inline ThumbFeedWireIn sample_bundle() {
  return bundle({
      source("news", {designer("ada", {channel("a1"), channel("a2", "pro")}), designer("bo", {channel("b1")})}),
      source("tech", {designer("ada", {channel("a3")}), designer("bo", {channel("b2", "pro")})}),
      source("art", {designer("cy", {channel("c1", std::nullopt, {"4:3"})})}),
      source("sport", {designer("dee", {channel("d1", "pro")})}),
  });
}

inline const std::vector<std::string> kNoTiers;
inline const std::vector<std::string> kPro = {"pro"};

// An enabled feed the user added, of the given kind.
inline ExternalFeedSource imported_feed(std::string id, std::string url, ExternalFeedKind kind) {
  ExternalFeedSource feed;
  feed.id = std::move(id);
  feed.url = std::move(url);
  feed.kind = kind;
  feed.enabled = true;
  return feed;
}

// A Config whose language does not depend on the machine running the test.
inline Config english_config() {
  host::shell::testing::ScopedEnv locale("LC_ALL", "en_US.UTF-8");
  return Config{};
}

}  // namespace kivora::testing
