#include "src/ui/glue/view_measurements.h"

#include <cmath>

namespace kivora::ui::glue {
namespace {

constexpr float kExtentSlack = 1.0f;
constexpr float kOriginSlack = 0.5f;

}  // namespace

bool MeasuredExtent::store(float reported) {
  if (value_ && !(std::abs(reported - *value_) > kExtentSlack)) return false;
  value_ = reported;
  return true;
}

void TrackedItemBounds::clear() {
  item_.reset();
  bounds_.reset();
}

bool TrackedItemBounds::store(const brix::SharedString& item, brix::Bounds<brix::Pixels> reported) {
  if (!item_ || item_->view() != item.view()) return false;
  const bool first = !bounds_;
  const bool moved = !first && (std::abs(reported.origin.x.value - bounds_->origin.x.value) > kOriginSlack ||
                                std::abs(reported.origin.y.value - bounds_->origin.y.value) > kOriginSlack);
  bounds_ = reported;
  return first || moved;
}

}  // namespace kivora::ui::glue
