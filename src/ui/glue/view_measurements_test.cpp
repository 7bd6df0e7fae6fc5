/*
 * Exercises the two stores for measured layout values and the updates that pass reports from
 * outside into a view. The first two tests feed one store a sequence of reports, each judged
 * against what the earlier ones left behind, so the rows depend on their order. The last test
 * sends reports through weak handles and counts how often an observer hears of them, up to a
 * report for a view that is already released.
 */
#include "src/ui/glue/view_measurements.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "framework/testing/test_app.h"

namespace kivora::ui::glue {
namespace {

using brix::Bounds;
using brix::Pixels;

Bounds<Pixels> at(float x, float y, float width = 40, float height = 20) {
  return {{Pixels(x), Pixels(y)}, {Pixels(width), Pixels(height)}};
}

TEST(ViewMeasurementsTest, AnExtentIsKeptWhenItMovesByMoreThanAPixel) {
  struct Case {
    const char* name;
    float reported;
    bool kept;
    float holds;
  };
  // A refused report leaves the held value alone, so small moves add up against the last kept one:
  // 121 is refused against 120, then 121.01 is kept. The next row, 120.01, is exactly one pixel
  // below that and is refused.
  MeasuredExtent extent;
  for (const Case& c : std::vector<Case>{
           {"the first report", 120, true, 120},
           {"the same again", 120, false, 120},
           {"exactly a pixel more", 121, false, 120},
           {"a little more than a pixel", 121.01f, true, 121.01f},
           {"a pixel less than that", 120.01f, false, 121.01f},
           {"far less", 40, true, 40},
       }) {
    EXPECT_EQ(extent.store(c.reported), c.kept) << c.name;
    EXPECT_EQ(extent.value(), c.holds) << c.name;
  }
}

TEST(ViewMeasurementsTest, TrackedBoundsRedrawOnlyWhenTheirOriginMovesByMoreThanHalfAPixel) {
  struct Case {
    const char* name;
    const char* item;
    Bounds<Pixels> reported;
    bool redraw;
    std::optional<Bounds<Pixels>> holds;
  };
  // Unlike the extent, the bounds take each report for the tracked item even when the answer is
  // false; the answer says only whether to redraw.
  TrackedItemBounds tracked;
  EXPECT_FALSE(tracked.store("src-chip", at(10, 10))) << "nothing is tracked yet";
  tracked.track("src-chip");
  for (const Case& c : std::vector<Case>{
           {"another element", "other", at(10, 10), false, std::nullopt},
           {"the first report", "src-chip", at(10, 10), true, at(10, 10)},
           {"wider and taller only", "src-chip", at(10, 10, 90, 60), false, at(10, 10, 90, 60)},
           {"half a pixel each way", "src-chip", at(10.5f, 9.5f), false, at(10.5f, 9.5f)},
           {"0.6 across", "src-chip", at(11.1f, 9.5f), true, at(11.1f, 9.5f)},
           {"0.6 down", "src-chip", at(11.1f, 10.1f), true, at(11.1f, 10.1f)},
       }) {
    EXPECT_EQ(tracked.store(c.item, c.reported), c.redraw) << c.name;
    EXPECT_EQ(tracked.bounds(), c.holds) << c.name;
  }
  tracked.clear();
  EXPECT_EQ(tracked.item(), std::nullopt);
  EXPECT_EQ(tracked.bounds(), std::nullopt);
}

// A view that takes both reports.
struct MeasuredView {
  MeasuredExtent measured_extent;
  TrackedItemBounds tracked_item;
};

TEST(ViewMeasurementsTest, TheViewsUpdatesNotifyOnlyForAReportWorthAFrame) {
  brix::testing::TestApp test;
  brix::AppMut app = test.borrow();
  brix::Entity<MeasuredView> view = app->new_entity<MeasuredView>([](brix::Context<MeasuredView>&) {
    MeasuredView made;
    made.tracked_item.track("src-chip");
    return made;
  });
  int notified = 0;
  brix::Subscription observer = app->observe(view, [&](brix::Entity<MeasuredView>, brix::App&) { ++notified; });
  store_measured_extent(view.downgrade(), *app, 200);
  // Half a pixel from the kept 200, so the view neither notifies nor changes its extent.
  store_measured_extent(view.downgrade(), *app, 200.5f);
  store_tracked_item_bounds(view.downgrade(), *app, "src-chip", at(4, 4));
  store_tracked_item_bounds(view.downgrade(), *app, "src-chip", at(4.2f, 4));
  // One notification for the extent of 200 and one for the first bounds.
  EXPECT_EQ(notified, 2);
  EXPECT_EQ(app->read_entity(view).measured_extent.value(), 200);
  EXPECT_EQ(app->read_entity(view).tracked_item.bounds(), at(4.2f, 4)) << "kept without a redraw";

  // Taken before the next statement moves the strong handle into a scope that drops it.
  brix::WeakEntity<MeasuredView> gone = view.downgrade();
  { brix::Entity<MeasuredView> released = std::move(view); }
  store_measured_extent(gone, *app, 10);
  EXPECT_EQ(notified, 2);
}

}  // namespace
}  // namespace kivora::ui::glue
