#pragma once

#include <chrono>

#include "framework/scheduler/time.h"

namespace brix_kit {

// How a keyed spring moves: its natural period, damping ratio (1 is critical), the distance
// and speed scale within which it rests on its target, and whether it moves at all.
struct SpringSettings {
  float period_seconds = 0.24f;
  float damping_ratio = 0.86f;
  float rest_epsilon = 0.002f;
  bool enabled = true;

  static SpringSettings of(brix::Duration period, float damping_ratio, float rest_epsilon, bool enabled = true) {
    return SpringSettings{std::chrono::duration<float>(period.to_chrono()).count(), damping_ratio, rest_epsilon,
                          enabled};
  }
  friend bool operator==(const SpringSettings&, const SpringSettings&) = default;
};

}  // namespace brix_kit
