#pragma once

// The ranges of the numeric settings. The load brings config.json's values into them and
// the settings' setters clamp to them.

#include <algorithm>
#include <cstdint>

namespace kivora::config {

struct SettingRange {
  uint32_t min;
  uint32_t max;

  constexpr uint32_t clamp(uint32_t value) const { return std::clamp(value, min, max); }
};

inline constexpr SettingRange kRefreshMinutes{1, 60};
inline constexpr SettingRange kConcurrency{1, 16};
inline constexpr SettingRange kRotateMinutes{1, 60};
inline constexpr SettingRange kNewsHours{8, 48};
inline constexpr SettingRange kHotspotSeconds{3, 30};

}  // namespace kivora::config
