/*
 * Turns typed text into a setting's value. Committing and stepping share one strict parser and end
 * in the same clamp, so both read a text alike and neither returns a number outside the limits.
 */
#include "src/ui/settings/number_setting.h"

#include <algorithm>
#include <limits>

#include "base/ascii.h"
#include "kit/input/input_state.h"
#include "src/ui/state/selection_steps.h"

namespace kivora::ui::settings {
namespace {

// std::clamp needs min to be no greater than max. The narrowing cast then loses nothing, as both
// limits are 32-bit.
int32_t clamp_number(int64_t value, const NumberLimits& limits) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, limits.min, limits.max));
}

}  // namespace

std::optional<int32_t> parse_setting_number(std::string_view text) {
  text = state::trim_white_space(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // Gathered as a negative number, whose range reaches one further than the positive one.
  constexpr int64_t kLowest = std::numeric_limits<int32_t>::min();
  int64_t value = 0;
  for (char c : text) {
    if (!base::is_ascii_digit(c)) return std::nullopt;
    value = value * 10 - (c - '0');
    // Checked after each digit, so the next multiplication cannot overflow 64 bits, however long
    // the text.
    if (value < kLowest) return std::nullopt;
  }
  if (!negative) {
    value = -value;
    // "2147483648" gathers to -2147483648, which passes the check above, and is refused here once
    // turned positive.
    if (value > std::numeric_limits<int32_t>::max()) return std::nullopt;
  }
  return static_cast<int32_t>(value);
}

int32_t committed_number(std::string_view text, const NumberLimits& limits) {
  std::optional<int32_t> parsed = parse_setting_number(text);
  return parsed ? clamp_number(*parsed, limits) : limits.min;
}

int32_t stepped_number(std::string_view text, const NumberLimits& limits, brix_kit::StepDirection direction) {
  const int64_t base_value = parse_setting_number(text).value_or(limits.min);
  const int64_t step = direction == brix_kit::StepDirection::increase ? limits.step : -int64_t{limits.step};
  return clamp_number(base_value + step, limits);
}

}  // namespace kivora::ui::settings
