#pragma once

// The user's settings, kept as config.json in the roaming application folder: one record of
// 24 keys, read once at start (config_file.h) and written whole after every change. A
// default-constructed Config is the default record: the deployment's service address and
// the language of the user's locale.
//
// The operations below keep the source selection consistent: the current designer and its
// subscribed channels, the selected sources, the channels remembered per designer, and the
// presets that keep copies of the last two. They change the record in memory only and never
// fail; the caller holds the configuration's lock and saves config.json afterwards.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "src/core/config/feed_sources.h"
#include "src/core/deployment/deployment.h"
#include "src/core/i18n/language.h"
#include "lib/json/declare.h"

namespace kivora {

struct CustomSubscription;
struct ThumbFeedWireIn;

// "en", "zh-CN", "ja".
using Language = i18n::Language;

enum class Strategy : uint8_t {
  LeastShown,  // "least_shown"
  Sequential,  // "sequential"
  Random,      // "random"
};

// How source choices carry over when the user switches to another designer.
enum class SourceMemory : uint8_t {
  Global,       // "global": the selected sources win over what was remembered per designer
  PerDesigner,  // "per_designer": what was remembered for the designer wins
};

enum class HotspotMode : uint8_t {
  Always,     // "always": on the wallpaper
  NewsPopup,  // "news_popup": only while the news popup is open
};

struct Config {
  // Never empty and never ending in "/" once loaded.
  std::string site_url = std::string(deployment::site_url);
  Language language = i18n::default_language();
  // The `name` of the public designer the user follows.
  std::optional<std::string> designer;
  // The channel uuids subscribed for `designer`.
  std::vector<std::string> subscriptions;
  SourceMemory source_memory = SourceMemory::Global;
  // Names of the bundle's sources; absent (no selection made) differs from empty.
  std::optional<std::vector<std::string>> selected_sources;
  DesignerSubscriptions designer_subscriptions;
  std::vector<SourceProfile> profiles;
  // The `id` of the preset that the live selection belongs to.
  std::string active_profile;
  uint32_t refresh_minutes = 5;  // 1 to 60
  uint32_t concurrency = 6;      // parallel downloads, 1 to 16
  uint32_t rotate_minutes = 3;   // 1 to 60
  Strategy strategy = Strategy::LeastShown;
  uint32_t news_hours = 24;  // 8 to 48
  bool show_widget = true;
  bool show_hotspots = true;
  HotspotMode hotspot_mode = HotspotMode::Always;
  uint32_t hotspot_seconds = 10;  // 3 to 30
  // A custom subscription's `combo_uuid` -> whether it feeds the desktop.
  std::unordered_map<std::string, bool> custom_desktop_overrides;
  bool custom_only_mode = false;
  std::vector<ExternalFeedSource> external_feeds;
  bool external_only_mode = false;
  bool send_telemetry = true;
  // The widget's place as fractions (x, y) of the work area's free space; absent until the
  // user first drags it.
  std::optional<std::array<float, 2>> widget_position;

  friend bool operator==(const Config&, const Config&) = default;

  // --- Presets ---

  // Makes sure a preset exists and `active_profile` names one. Without presets it adds
  // "default" (empty name) holding the live selection; with an `active_profile` that names
  // no preset the first preset becomes active and its selection replaces the live one.
  // Never stores the live selection into a preset.
  void apply_active_profile();
  // Copies the live `selected_sources` and `designer_subscriptions` into the first preset
  // whose id is `active_profile`; nothing when none is.
  void store_active_profile();
  // Remembers `subscriptions` for the current designer unless something is remembered
  // already or there is nothing to remember.
  void remember_designer_subscriptions();
  // Makes the preset `id` active, keeping the live selection with the preset it leaves.
  // False when `id` is active already or names no preset.
  bool switch_profile(const ThumbFeedWireIn* bundle, const std::string& id, const std::vector<std::string>& tiers);
  // Removes the first preset with this id unless it is the last one; removing the active
  // preset makes the first remaining one active. True when a preset was removed.
  bool delete_profile(const ThumbFeedWireIn* bundle, const std::string& id, const std::vector<std::string>& tiers);

  // --- The current designer and its channels ---
  // `bundle` is the service's bundle as last fetched (null when there is none); `tiers` the
  // signed-in account's tier names (empty when signed out). A channel is available when it
  // needs no tier or one of `tiers`, compared exactly.

  // Derives `subscriptions` of the current designer from the selected sources and what is
  // remembered for it, by `source_memory`, then stores the active preset.
  void sync_designer_subscriptions(const ThumbFeedWireIn* bundle, const std::vector<std::string>& tiers);
  // For a current designer without an available channel: follows the first designer that
  // has one, or follows none. Returns whether the selection changed.
  bool ensure_usable_designer(const ThumbFeedWireIn* bundle, const std::vector<std::string>& tiers);
  // Makes `name` the current designer with channels chosen by `source_memory`. False when
  // the bundle lists no 16:9 channel of that designer or none of them is available.
  bool use_designer(const ThumbFeedWireIn* bundle, const std::string& name, const std::vector<std::string>& tiers);
  // Subscribes (or unsubscribes) the channels with these uuids and keeps the selected
  // sources and the designer's memory in step. Switching on takes only available channels
  // (any uuid the bundle does not list counts as available). False, with nothing changed,
  // when no uuid is left to switch on or the list to switch off is empty.
  bool set_channels_subscribed(const ThumbFeedWireIn* bundle, const std::vector<std::string>& uuids, bool subscribed,
                               const std::vector<std::string>& tiers);
  bool set_channel_subscribed(const ThumbFeedWireIn* bundle, const std::string& uuid, bool subscribed,
                              const std::vector<std::string>& tiers);

  // --- Imported feeds and custom subscriptions ---

  // Whether anything can feed the desktop: by the two only-modes, the designer, the custom
  // subscriptions that feed the desktop (of the saved state) and the usable imported feeds.
  bool has_active_sources(const std::vector<CustomSubscription>& custom_subscriptions) const;
  // Removes every feed with this id; with none left `external_only_mode` goes off. True when
  // the number of feeds changed.
  bool remove_external_feed(const std::string& id);
  // Sets the flag of the first feed with this id; true when it changed.
  bool set_external_feed_enabled(const std::string& id, bool enabled);
  // Sets whether the custom subscription `combo_uuid` feeds the desktop; returns the flag it
  // replaced, if there was one.
  std::optional<bool> set_custom_desktop_override(const std::string& combo_uuid, bool shown);
};

const json::RecordDesc& json_record(std::type_identity<Config>);
const json::EnumDesc& json_enum(std::type_identity<Strategy>);
const json::EnumDesc& json_enum(std::type_identity<SourceMemory>);
const json::EnumDesc& json_enum(std::type_identity<HotspotMode>);

}  // namespace kivora

namespace kivora::i18n {

// The language's text in config.json.
const json::EnumDesc& json_enum(std::type_identity<Language>);

}  // namespace kivora::i18n
