#include "src/service/telemetry/display_profile.h"

#include <algorithm>
#include <cmath>

#include "host/shell/registry.h"
#include "host/win/monitors.h"

namespace kivora::telemetry {

namespace {

constexpr std::string_view kPersonalizeKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

std::string ratio_bucket(double x) {
  struct Bucket {
    double ratio;
    double tolerance;
    const char* name;
  };
  static constexpr Bucket kBuckets[] = {
      {16.0 / 9, 0.08, "16:9"}, {1.6, 0.08, "16:10"}, {7.0 / 3, 0.22, "21:9"}, {32.0 / 9, 0.3, "32:9"}, {4.0 / 3, 0.1, "4:3"},
  };
  for (const Bucket& bucket : kBuckets) {
    if (std::abs(x - bucket.ratio) <= bucket.tolerance) return bucket.name;
  }
  return "other";
}

std::string tier_bucket(uint32_t long_side) {
  if (long_side < 2200) return "1080p";
  if (long_side <= 3200) return "2k";
  if (long_side <= 4500) return "4k";
  return "5k_plus";
}

std::optional<uint32_t> light_theme_setting() {
  std::optional<host::shell::Registry> registry = host::shell::Registry::for_current_user();
  if (!registry) return std::nullopt;
  return registry->read_dword(host::shell::RegistryRoot::CurrentUser, kPersonalizeKey, "AppsUseLightTheme");
}

}  // namespace

DisplayProfile profile_of(uint32_t displays, uint32_t width, uint32_t height, std::optional<uint32_t> light_theme) {
  width = std::max(width, 1u);
  height = std::max(height, 1u);
  const uint32_t long_side = std::max(width, height);
  const uint32_t short_side = std::min(width, height);
  DisplayProfile profile;
  profile.screen_ratio = ratio_bucket(static_cast<double>(long_side) / short_side);
  profile.screen_tier = tier_bucket(long_side);
  profile.displays = displays <= 1 ? "1" : displays == 2 ? "2" : "3_plus";
  profile.appearance = !light_theme ? "unknown" : *light_theme != 0 ? "light" : "dark";
  return profile;
}

DisplayProfile display_profile() {
  std::vector<host::win::Monitor> monitors = host::win::monitors().value_or({});
  std::optional<host::win::Monitor> primary = host::win::primary_monitor();
  if (!primary && !monitors.empty()) primary = monitors.front();
  uint32_t width = 0;
  uint32_t height = 0;
  if (primary) {
    width = static_cast<uint32_t>(std::max(primary->bounds.width, 0));
    height = static_cast<uint32_t>(std::max(primary->bounds.height, 0));
  }
  return profile_of(static_cast<uint32_t>(monitors.size()), width, height, light_theme_setting());
}

}  // namespace kivora::telemetry
