#include "framework/window/frame_measurement.h"

#include <cstdint>

#include <fmt/format.h>

#include "base/env_switch.h"

namespace brix {

bool measurement_switch_value_on(std::optional<std::string_view> value) {
  return base::switch_setting(value, {"1", "true"}, {}).value_or(false);
}

bool frame_measurements_enabled() {
  static const bool enabled = measurement_switch_value_on(base::env_value("VESK_MEASUREMENTS"));
  return enabled;
}

namespace {

// `whole` units and `fraction` parts of `per_unit`, printed with the fraction's digits
// trimmed of trailing zeros.
std::string decimal(uint64_t whole, uint64_t fraction, uint64_t per_unit, std::string_view unit) {
  if (fraction == 0) return fmt::format("{}{}", whole, unit);
  int digits = 0;
  for (uint64_t p = per_unit; p > 1; p /= 10) ++digits;
  std::string text = fmt::format("{:0{}}", fraction, digits);
  text.erase(text.find_last_not_of('0') + 1);
  return fmt::format("{}.{}{}", whole, text, unit);
}

}  // namespace

std::string duration_text(Duration span) {
  if (span.secs > 0) return decimal(span.secs, span.nanos, 1'000'000'000, "s");
  if (span.nanos >= 1'000'000) return decimal(span.nanos / 1'000'000, span.nanos % 1'000'000, 1'000'000, "ms");
  if (span.nanos >= 1'000) return decimal(span.nanos / 1'000, span.nanos % 1'000, 1'000, "\u00b5s");
  return fmt::format("{}ns", span.nanos);
}

std::string measurement_line(std::string_view name, Duration elapsed) {
  return fmt::format("{}: {}\n", name, duration_text(elapsed));
}

}  // namespace brix
