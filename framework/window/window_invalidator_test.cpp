/*
 * Drives a WindowInvalidator with a counting handle and checks when a change leads to a frame
 * request, what a draw in progress holds back, and how the set of dirty views travels out and
 * back. Further cases cover a handle that calls into the record again, one that replaces itself
 * while running, and the reuse of a record's memory by the arena. A new record starts out dirty,
 * so cases that count requests first lower the flag to reach the state after a draw.
 */
#include "framework/window/window_invalidator.h"

#include <gtest/gtest.h>

#include <memory>

#include "framework/app/app.h"
#include "framework/testing/test_app.h"

namespace brix {
namespace {

// Counts the frame requests of its own invalidator. The handle captures this, so an instance must
// stay where it was built.
struct Invalidator {
  WindowInvalidator invalidator;
  int requests = 0;
  Invalidator() { invalidator.set_frame_request_handle([this] { ++requests; }); }
};

TEST(WindowInvalidatorTest, OnlyTheFirstChangeAfterADrawAsksForAFrame) {
  testing::TestApp test;
  AppMut app = test.borrow();
  Invalidator w;
  w.invalidator.set_dirty(false);  // drawn
  w.invalidator.set_dirty(false);
  EXPECT_EQ(w.requests, 0);
  EXPECT_EQ(w.invalidator.change_count(), 0u);

  app->update([&](App& app) {
    EXPECT_TRUE(w.invalidator.invalidate_view(EntityId{1, 1}, app));
    EXPECT_TRUE(w.invalidator.invalidate_view(EntityId{2, 1}, app));
  });
  EXPECT_EQ(w.requests, 1);
  EXPECT_TRUE(w.invalidator.is_view_dirty(EntityId{1, 1}));
  EXPECT_TRUE(w.invalidator.is_view_dirty(EntityId{2, 1}));
  EXPECT_EQ(w.invalidator.change_count(), 2u);

  // The two views raised the count to 2 and this raises it to 3, while the flag was up already and
  // the handle stays quiet.
  w.invalidator.set_dirty(true);  // already dirty: counted, no request
  EXPECT_EQ(w.requests, 1);
  EXPECT_EQ(w.invalidator.change_count(), 3u);

  EntityIdSet taken = w.invalidator.take_dirty_views();
  EXPECT_TRUE(taken.contains(EntityId{2, 1}));
  EXPECT_FALSE(w.invalidator.has_dirty_views());
  // Taking the views left the flag up. It has to be lowered here, or the next set_dirty(true)
  // would find a dirty window and make no second request.
  w.invalidator.set_dirty(false);
  w.invalidator.set_dirty(true);
  EXPECT_EQ(w.requests, 2);
}

TEST(WindowInvalidatorTest, ADrawingWindowOnlyRecordsTheView) {
  testing::TestApp test;
  AppMut app = test.borrow();
  Invalidator w;
  w.invalidator.set_dirty(false);
  w.invalidator.set_draw_phase(DrawPhase::Paint);
  app->update([&](App& app) { EXPECT_FALSE(w.invalidator.invalidate_view(EntityId{1, 1}, app)); });
  EXPECT_EQ(w.requests, 0);
  EXPECT_FALSE(w.invalidator.is_dirty());
  EXPECT_TRUE(w.invalidator.is_view_dirty(EntityId{1, 1}));
  EXPECT_EQ(w.invalidator.change_count(), 1u);

  w.invalidator.request_frame();  // asks without dirtying
  EXPECT_EQ(w.requests, 1);
  EXPECT_FALSE(w.invalidator.is_dirty());

  // Left like this the change would stay off the screen until some other event.
  w.invalidator.end_draw();
  EXPECT_FALSE(w.invalidator.is_drawing());
  EXPECT_TRUE(w.invalidator.is_dirty());
  EXPECT_EQ(w.requests, 2);
  // With the view still in the set, end_draw would take it for a change made during the draw and
  // dirty the window again.
  w.invalidator.take_dirty_views();
  w.invalidator.set_dirty(false);
  w.invalidator.end_draw();  // nothing was notified this time
  EXPECT_FALSE(w.invalidator.is_dirty());
}

TEST(WindowInvalidatorTest, AHandedBackSetNeverDropsViewsDirtiedMeanwhile) {
  testing::TestApp test;
  AppMut app = test.borrow();
  Invalidator w;
  app->update([&](App& app) { w.invalidator.invalidate_view(EntityId{1, 1}, app); });
  EntityIdSet taken = w.invalidator.take_dirty_views();
  app->update([&](App& app) { w.invalidator.invalidate_view(EntityId{2, 1}, app); });
  // View 1 was taken and view 2 arrived afterwards, so the returned set is dropped whole and only
  // view 2 stays dirty.
  w.invalidator.return_dirty_views(std::move(taken));
  EXPECT_TRUE(w.invalidator.is_view_dirty(EntityId{2, 1}));
  EXPECT_FALSE(w.invalidator.is_view_dirty(EntityId{1, 1}));

  taken = w.invalidator.take_dirty_views();
  w.invalidator.return_dirty_views(std::move(taken));
  EXPECT_FALSE(w.invalidator.has_dirty_views()) << "handed back empty";
}

TEST(WindowInvalidatorTest, TheHandleMayReachBackIntoTheInvalidator) {
  testing::TestApp test;
  AppMut app = test.borrow();
  WindowInvalidator invalidator;
  int requests = 0;
  invalidator.set_frame_request_handle([&] {
    // Ends the recursion. The invalidation makes request 1, whose set_dirty(true) finds the flag
    // up and only counts, and whose request_frame makes request 2, which returns here. That gives
    // two requests and a change count of 2.
    if (++requests > 1) return;
    // A platform that marks the window again from inside the request.
    EXPECT_TRUE(invalidator.is_dirty());
    invalidator.set_dirty(true);
    invalidator.request_frame();
  });
  invalidator.set_dirty(false);
  app->update([&](App& app) { EXPECT_TRUE(invalidator.invalidate_view(EntityId{1, 1}, app)); });
  EXPECT_EQ(requests, 2);
  EXPECT_EQ(invalidator.change_count(), 2u);
}

TEST(WindowInvalidatorTest, ReplacingTheHandleWhileItRunsEndsTheProgram) {
  WindowInvalidator invalidator;
  // The running call holds a shared borrow of the handle's cell, so the inner replacement cannot
  // get its exclusive one and the program ends.
  invalidator.set_frame_request_handle([&] { invalidator.set_frame_request_handle([] {}); });
  EXPECT_DEATH(invalidator.request_frame(), "already borrowed");
}

TEST(WindowInvalidatorTest, AGoneWindowsRecordServesTheNextWindow) {
  std::shared_ptr<WindowInvalidator> first = WindowInvalidator::make();
  const WindowInvalidator* place = first.get();
  first.reset();
  std::shared_ptr<WindowInvalidator> next = WindowInvalidator::make();
  // The arena gives the freed place to the next record of the same type, and the constructor runs
  // there afresh, so the old state does not carry over.
  EXPECT_EQ(next.get(), place);
  EXPECT_TRUE(next->is_dirty()) << "a fresh record";
  EXPECT_FALSE(next->has_dirty_views());
}

#if defined(__SANITIZE_ADDRESS__)
TEST(WindowInvalidatorTest, AGoneWindowsRecordIsReportedWhenUsed) {
  std::shared_ptr<WindowInvalidator> record = WindowInvalidator::make();
  const WindowInvalidator* gone = record.get();
  record.reset();
  EXPECT_DEATH((void)gone->change_count(), "use-after-poison");
}
#endif

TEST(WindowInvalidatorTest, WithoutAHandleTheFlagsStillChange) {
  WindowInvalidator invalidator;
  EXPECT_TRUE(invalidator.is_dirty()) << "a new window needs its first draw";
  invalidator.set_dirty(false);
  invalidator.set_dirty(true);
  invalidator.request_frame();
  EXPECT_TRUE(invalidator.is_dirty());
}

}  // namespace
}  // namespace brix
