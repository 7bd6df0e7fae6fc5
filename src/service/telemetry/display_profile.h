#pragma once

#include <cstdint>
#include <optional>

#include "src/service/telemetry/report.h"

namespace kivora::telemetry {

// The buckets of the current screen: the number of monitors, the primary monitor's size
// (the first monitor's, then 1 x 1, when there is none) and the light or dark app theme.
DisplayProfile display_profile();

// The buckets for `displays` monitors (at least 1 counts), a primary screen of the given size
// (each side at least 1) and the theme setting "AppsUseLightTheme" (none when unreadable).
DisplayProfile profile_of(uint32_t displays, uint32_t width, uint32_t height, std::optional<uint32_t> light_theme);

}  // namespace kivora::telemetry
