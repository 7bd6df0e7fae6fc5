/*
 * Decides whether a size or position reported by layout differs enough from the one held to be
 * worth another frame.
 */
#include "src/ui/glue/view_measurements.h"

#include <cmath>

namespace kivora::ui::glue {
namespace {

constexpr float kExtentSlack = 1.0f;
constexpr float kOriginSlack = 0.5f;

}  // namespace

bool store_extent(std::optional<float>& value, float reported) {
  // Compared with the last length kept, so small steps add up: after 100, a report of 100.6 is
  // dropped, but 101.2 is kept, being 1.2 away from 100.
  if (value && !(std::abs(reported - *value) > kExtentSlack)) return false;
  value = reported;
  return true;
}

void TrackedItemBounds::clear() {
  item_.reset();
  bounds_.reset();
}

bool store_item_bounds(const std::optional<brix::SharedString>& item, std::optional<brix::Bounds<brix::Pixels>>& bounds,
                       const brix::SharedString& reporter, brix::Bounds<brix::Pixels> reported) {
  if (!item || item->view() != reporter.view()) return false;
  const bool first = !bounds;
  // The check for a first report comes before the comparison because there are no earlier bounds
  // to read then.
  const bool moved = !first && (std::abs(reported.origin.x.value - bounds->origin.x.value) > kOriginSlack ||
                                std::abs(reported.origin.y.value - bounds->origin.y.value) > kOriginSlack);
  // Replaced even when the answer is false, so each report is measured against the one just before
  // it: x going 10, 10.4, 10.8 asks for no redraw after the first, unlike the lengths in
  // store_extent.
  bounds = reported;
  return first || moved;
}

bool TrackedItemBounds::store(const brix::SharedString& item, brix::Bounds<brix::Pixels> reported) {
  return store_item_bounds(item_, bounds_, item, reported);
}

}  // namespace kivora::ui::glue
