#include "host/win/scroll_valuators.h"

#include <cmath>
#include <utility>

namespace host::win::detail {
namespace {
constexpr double kNotch = 120;
}

void ScrollValuators::set_axes(uint16_t device, const std::vector<ScrollAxis>& axes) {
  std::vector<Axis>& known = devices_[device];
  known.clear();
  for (const ScrollAxis& axis : axes)
    if (axis.increment != 0) known.push_back(Axis{axis, std::nullopt, 0});
}

void ScrollValuators::restart() {
  for (auto& [device, axes] : devices_)
    for (Axis& axis : axes) {
      axis.last_total.reset();
      axis.remainder = 0;
    }
}

std::optional<WheelTurn> ScrollValuators::report(uint16_t device, uint16_t valuator, double total) {
  auto found = devices_.find(device);
  if (found == devices_.end()) return std::nullopt;
  for (Axis& axis : found->second) {
    if (axis.axis.valuator != valuator) continue;
    std::optional<double> last = std::exchange(axis.last_total, total);
    if (!last) return std::nullopt;
    // Valuators grow downwards and to the right; a wheel turned away from the user is up.
    double units = (total - *last) / axis.axis.increment * kNotch;
    axis.remainder += axis.axis.horizontal ? units : -units;
    double whole = std::trunc(axis.remainder);
    if (whole == 0) return std::nullopt;
    axis.remainder -= whole;
    return WheelTurn{axis.axis.horizontal, static_cast<int>(whole)};
  }
  return std::nullopt;
}

}  // namespace host::win::detail
