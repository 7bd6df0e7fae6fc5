#pragma once

// What the settings window's layout callbacks report back to its view: a measured length
// (the source flyout's height) and the bounds of the element the view tracks (the chip a
// flyout points at). Each decides whether the report is worth a new frame, so that a frame
// never causes the next one by a change below what can be seen.

#include <optional>

#include "framework/app/context.h"
#include "framework/geometry/geometry.h"
#include "framework/support/shared_string.h"
#include "src/ui/glue/view_update.h"

namespace kivora::ui::glue {

// A length reported by a layout callback: the first report is kept, and a later one that moved
// by more than a pixel; the answer says whether it was.
bool store_extent(std::optional<float>& value, float reported);

// A length reported by a layout callback.
class MeasuredExtent {
 public:
  const std::optional<float>& value() const { return value_; }
  // As store_extent.
  bool store(float reported) { return store_extent(value_, reported); }

 private:
  std::optional<float> value_;
};

// A report of `reporter`'s bounds about the element `item` names: ignored for any other element;
// otherwise the bounds are kept always, and the answer says whether the view must draw again:
// on the first report, and when the origin moved by more than half a pixel. A change of size
// alone redraws nothing.
bool store_item_bounds(const std::optional<brix::SharedString>& item, std::optional<brix::Bounds<brix::Pixels>>& bounds,
                       const brix::SharedString& reporter, brix::Bounds<brix::Pixels> reported);

// The bounds of the one element the view tracks, as its layout callback reports them.
class TrackedItemBounds {
 public:
  const std::optional<brix::SharedString>& item() const { return item_; }
  const std::optional<brix::Bounds<brix::Pixels>>& bounds() const { return bounds_; }
  void track(brix::SharedString item) { item_ = std::move(item); }
  // Tracks nothing, and forgets the bounds last reported.
  void clear();
  // As store_item_bounds, for the tracked element.
  bool store(const brix::SharedString& item, brix::Bounds<brix::Pixels> reported);

 private:
  std::optional<brix::SharedString> item_;
  std::optional<brix::Bounds<brix::Pixels>> bounds_;
};

// The view's update bodies for the two reports: `V::measured_extent` is a MeasuredExtent,
// `V::tracked_item` a TrackedItemBounds. A gone view takes no report.
template <class V>
void store_measured_extent(const brix::WeakEntity<V>& view, brix::App& app, float reported) {
  (void)update_weak(view, app, [&](V& value, brix::Context<V>& context) {
    if (value.measured_extent.store(reported)) context.notify();
  });
}

template <class V>
void store_tracked_item_bounds(const brix::WeakEntity<V>& view, brix::App& app, const brix::SharedString& item,
                               brix::Bounds<brix::Pixels> reported) {
  (void)update_weak(view, app, [&](V& value, brix::Context<V>& context) {
    if (value.tracked_item.store(item, reported)) context.notify();
  });
}

}  // namespace kivora::ui::glue
