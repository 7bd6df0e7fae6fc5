#pragma once

#include <array>

namespace brix {

// A damped spring: stiffness, damping and mass.
struct SpringParameters {
  float stiffness = 0;
  float damping = 0;
  float mass = 1;
};

// Rows position and velocity, columns displacement from the target and velocity: the state
// after some time is this matrix times the state at its start.
using SpringMatrix = std::array<std::array<float, 2>, 2>;

// The spring's state-transition matrix after `t` seconds, in closed form for the under-,
// over- and critically damped regimes; the identity at t = 0.
SpringMatrix spring_value(const SpringParameters& spring, float t);

struct SpringState {
  float position = 0;
  float velocity = 0;
};

// Where a spring that starts at `position` with `velocity` stands after `t` seconds on its
// way to `target`.
SpringState spring_state_at(const SpringParameters& spring, float position, float velocity, float target, float t);

}  // namespace brix
