#include "framework/elements/animation/spring.h"

#include <cmath>

namespace brix {

SpringMatrix spring_value(const SpringParameters& spring, float t) {
  const float k = spring.stiffness, c = spring.damping, m = spring.mass;
  const float omega = std::sqrt(k / m);
  const float zeta = c / (2 * std::sqrt(k * m));
  // A band around critical damping takes the critical form: near it the other two divide by
  // almost zero.
  if (zeta < 0.9999f) {
    const float wd = omega * std::sqrt(1 - zeta * zeta);
    const float e = std::exp(-zeta * omega * t);
    const float s = std::sin(wd * t), co = std::cos(wd * t);
    return {{{e * (co + zeta * omega * s / wd), e * s / wd},
             {-e * omega * omega * s / wd, e * (co - zeta * omega * s / wd)}}};
  }
  if (zeta > 1.0001f) {
    const float root = std::sqrt(zeta * zeta - 1);
    const float r1 = -omega / (zeta + root), r2 = -omega * (zeta + root);
    const float e1 = std::exp(r1 * t), e2 = std::exp(r2 * t);
    const float span = r1 - r2;
    return {{{(r1 * e2 - r2 * e1) / span, (e1 - e2) / span}, {r1 * r2 * (e2 - e1) / span, (r1 * e1 - r2 * e2) / span}}};
  }
  const float e = std::exp(-omega * t);
  return {{{e * (1 + omega * t), e * t}, {-e * omega * omega * t, e * (1 - omega * t)}}};
}

SpringState spring_state_at(const SpringParameters& spring, float position, float velocity, float target, float t) {
  const SpringMatrix m = spring_value(spring, t);
  const float d = position - target;
  return {target + m[0][0] * d + m[0][1] * velocity, m[1][0] * d + m[1][1] * velocity};
}

}  // namespace brix
