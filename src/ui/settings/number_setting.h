#pragma once

// The General page's settings typed as numbers: what an input's text commits, and what its
// step controls make of it. A text that is no number commits the setting's minimum, so a
// stray key never stores nonsense; the result always lies in the setting's range.

#include <cstdint>
#include <optional>
#include <string_view>

#include "src/core/config/settings_ranges.h"

namespace brix_kit {
enum class StepDirection : uint8_t;
}

namespace kivora::ui::settings {

struct NumberLimits {
  int32_t min;
  int32_t step;
  int32_t max;
};

// The ranges are the configuration's own, which its setters clamp to as well.
constexpr NumberLimits number_limits(config::SettingRange range, int32_t step) {
  return {static_cast<int32_t>(range.min), step, static_cast<int32_t>(range.max)};
}

inline constexpr NumberLimits kRefreshMinutesLimits = number_limits(config::kRefreshMinutes, 5);
inline constexpr NumberLimits kConcurrencyLimits = number_limits(config::kConcurrency, 1);
inline constexpr NumberLimits kRotateMinutesLimits = number_limits(config::kRotateMinutes, 5);
inline constexpr NumberLimits kNewsHoursLimits = number_limits(config::kNewsHours, 2);
inline constexpr NumberLimits kHotspotSecondsLimits = number_limits(config::kHotspotSeconds, 1);

// The text, trimmed of white space, as a signed 32-bit decimal: one optional "+" or "-", then
// ASCII digits only. Anything else (empty, a lone sign, an exponent, full-width digits, a value
// beyond 32 bits) is none.
std::optional<int32_t> parse_setting_number(std::string_view text);

// What Enter or leaving the input stores: the number clamped into the limits, the minimum
// when the text is none.
int32_t committed_number(std::string_view text, const NumberLimits& limits);

// What a step stores: the typed number (the minimum when it is none) moved by one step, then
// clamped. The sum is taken in 64 bits, so a step from the end of the 32-bit range still lands
// on the setting's end, not across it.
int32_t stepped_number(std::string_view text, const NumberLimits& limits, brix_kit::StepDirection direction);

}  // namespace kivora::ui::settings
