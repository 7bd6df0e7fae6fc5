#pragma once

#include <optional>
#include <vector>

#include "framework_windows/fast/partial/draw_plan.h"
#include "framework_windows/fast/partial/plan_rect.h"

// Which pixels of the kept frame a new frame changes: the items that no longer match, and a
// block of content scrolled vertically, moved as pixels instead of drawn again.
namespace brix_windows {

struct ScrollCopy {
  PlanRect source;
  PlanRect destination;  // the source moved vertically by a whole, non-zero offset
  friend bool operator==(const ScrollCopy&, const ScrollCopy&) = default;
};

struct DamageRegion {
  std::vector<PlanRect> rects;  // whole pixels, inside the viewport, none touching, at most eight
  std::optional<ScrollCopy> scroll;

  // None when the frame is better drawn whole: items swapped their draw order, moved by
  // fractions beside a scroll that others voted for, or changed more than 60% of the window.
  static std::optional<DamageRegion> compute(const DrawPlan& previous, const DrawPlan& current,
                                             const PlanRect& viewport);
};

}  // namespace brix_windows
