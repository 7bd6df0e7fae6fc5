#pragma once

// The two records of config.json that say where wallpapers come from beyond the service's
// own catalogue and which sources the user chose: the feeds imported by address, and the
// source presets, each a named copy of the live source selection.

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "lib/json/declare.h"

namespace kivora {

enum class ExternalFeedKind : uint8_t {
  Bundle,   // "bundle": a document in the service's bundle format, with several channels
  Channel,  // "channel": one JSON Feed channel
  Rss,      // "rss": an RSS, RDF or Atom feed
};

// A feed that the user imported by address.
struct ExternalFeedSource {
  // Operations find a feed by exact comparison of the whole id.
  std::string id;
  std::string url;
  ExternalFeedKind kind = ExternalFeedKind::Channel;
  std::string title;
  // A disabled feed gives no source key and does not count as a configured source.
  bool enabled = false;
  // For a bundle feed, the keys of the channels that take part, in the stored order.
  std::vector<std::string> selected_channels;
  // Channel keys kept beside the selection by the feed import and refresh.
  std::vector<std::string> known_channels;

  // Enabled, and either not a bundle or a bundle with at least one selected channel.
  bool usable() const { return enabled && (kind != ExternalFeedKind::Bundle || !selected_channels.empty()); }

  friend bool operator==(const ExternalFeedSource&, const ExternalFeedSource&) = default;
};

// Channel uuids remembered per designer name.
using DesignerSubscriptions = std::unordered_map<std::string, std::vector<std::string>>;

// A source preset: what the live `selected_sources` and `designer_subscriptions` of the
// configuration held when the preset was last active.
struct SourceProfile {
  // The preset made automatically is "default", with an empty name.
  std::string id;
  std::string name;
  // Names of the bundle's sources; absent (no selection recorded) differs from empty.
  std::optional<std::vector<std::string>> selected_sources;
  DesignerSubscriptions designer_subscriptions;

  friend bool operator==(const SourceProfile&, const SourceProfile&) = default;
};

const json::EnumDesc& json_enum(std::type_identity<ExternalFeedKind>);
const json::RecordDesc& json_record(std::type_identity<ExternalFeedSource>);
const json::RecordDesc& json_record(std::type_identity<SourceProfile>);

}  // namespace kivora
