#include "src/core/config/desktop_sources.h"

#include <charconv>
#include <cstdint>
#include <optional>

namespace kivora::app {
namespace {

constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

std::string_view trim(std::string_view text) {
  auto first = text.find_first_not_of(kWhiteSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1);
}

std::optional<uint32_t> parse_u32(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  uint32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

bool landscape_aspect(std::string_view text) {
  text = trim(text);
  auto colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  std::optional<uint32_t> width = parse_u32(text.substr(0, colon));
  std::optional<uint32_t> height = parse_u32(text.substr(colon + 1));
  return width && height && *height > 0 && *width > *height;
}

bool channel_lock_flag(const Config& config, const CustomSubscription& subscription) {
  if (!subscription.enabled || subscription.status == "tier_locked") return false;
  if (auto override = config.custom_desktop_overrides.find(subscription.combo_uuid);
      override != config.custom_desktop_overrides.end()) {
    return override->second;
  }
  return landscape_aspect(subscription.aspect_ratio);
}

base::FxHashSet<std::string> external_source_keys(const Config& config) {
  base::FxHashSet<std::string> keys;
  for (const ExternalFeedSource& feed : config.external_feeds) {
    if (!feed.enabled) continue;
    std::string prefix = "ext:" + feed.id + ":";
    if (feed.kind != ExternalFeedKind::Bundle) {
      keys.insert(prefix + "self");
      continue;
    }
    for (const std::string& channel : feed.selected_channels) keys.insert(prefix + channel);
  }
  return keys;
}

}  // namespace kivora::app
