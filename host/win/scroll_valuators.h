#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace host::win::detail {

// One scrolling axis of a smooth-scrolling device (a touchpad, a free-spinning wheel): the
// valuator that carries it and how far it moves for one wheel notch.
struct ScrollAxis {
  uint16_t valuator = 0;
  bool horizontal = false;
  double increment = 1;  // negative when the axis runs the other way
};

// How far a wheel turned, in the window messages' units: 120 is one notch; positive turns
// away from the user (vertical) or to the right (horizontal).
struct WheelTurn {
  bool horizontal = false;
  int delta = 0;
};

// Turns the running totals that smooth-scrolling devices report on their scroll valuators
// into wheel turns. What is less than a unit is kept for the next report, so slow scrolling
// still adds up.
class ScrollValuators {
 public:
  // Takes the device's scroll axes, forgetting what it knew of the device.
  void set_axes(uint16_t device, const std::vector<ScrollAxis>& axes);
  bool knows(uint16_t device) const { return devices_.count(device) != 0; }
  void forget(uint16_t device) { devices_.erase(device); }
  // The pointer entered a window: the totals start again from the next report.
  void restart();
  // The device reported the valuator's total; a turn when the valuator is a scroll axis that
  // moved by at least one unit since its last report.
  std::optional<WheelTurn> report(uint16_t device, uint16_t valuator, double total);

 private:
  struct Axis {
    ScrollAxis axis;
    std::optional<double> last_total;
    double remainder = 0;
  };
  std::unordered_map<uint16_t, std::vector<Axis>> devices_;
};

}  // namespace host::win::detail
