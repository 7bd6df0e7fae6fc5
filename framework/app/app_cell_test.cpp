/*
 * Exercises the cell's borrow rules through a TestApp: the text of a conflict, the release of
 * guards and the entry check for window callbacks. Locations are captured in variables and passed
 * both to the borrow and to the expected text, so whole messages can be compared without fixed
 * line numbers.
 */
#include "framework/app/app_cell.h"

#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/source_location.h"
#include "framework/testing/test_app.h"

namespace brix {
namespace {

// Has to format a location exactly as describe() in app_cell.cpp does, or the message comparisons
// fail.
std::string where(base::SourceLocation at) { return fmt::format("{}:{}:{}", at.file_name(), at.line(), at.column()); }

TEST(AppCellTest, ConflictNamesTheBorrowThatOpenedTheGroup) {
  testing::TestApp test;
  base::SourceLocation outer = base::SourceLocation::current();
  AppRef first = test.cell->try_borrow(outer).take();
  AppRef second = test.cell->try_borrow().take();  // joins the group; the record stays at `outer`

  base::SourceLocation attempt = base::SourceLocation::current();
  // Two shared borrows are held, so the state is 2 and the mutable attempt fails. The message has
  // to name `outer`, not the place of the second borrow.
  base::Result<AppMut> conflict = test.cell->try_borrow_mut(attempt);
  ASSERT_FALSE(conflict);
  EXPECT_EQ(conflict.error().to_string(), "RefCell already borrowed: attempted mutable App borrow at " +
                                              where(attempt) + "; existing shared borrow group began at " +
                                              where(outer));
}

TEST(AppCellTest, SharedBorrowAgainstTheMutableOneFails) {
  testing::TestApp test;
  base::SourceLocation held = base::SourceLocation::current();
  AppMut app = test.cell->try_borrow_mut(held).take();
  base::SourceLocation attempt = base::SourceLocation::current();
  base::Result<AppRef> conflict = test.cell->try_borrow(attempt);
  ASSERT_FALSE(conflict);
  EXPECT_EQ(conflict.error().to_string(), "RefCell already borrowed: attempted shared App borrow at " + where(attempt) +
                                              "; existing mutable borrow group began at " + where(held));
}

// The first block takes the state from 0 to 2 and back to 0, the second from 0 to -1 and back.
TEST(AppCellTest, ReleasedBorrowsLeaveTheCellFree) {
  testing::TestApp test;
  { AppRef a = test.cell->borrow(), b = test.cell->borrow(); }
  { AppMut app = test.cell->borrow_mut(); }
  EXPECT_FALSE(test.cell->is_borrowed());
  EXPECT_TRUE(test.cell->try_borrow_mut().ok());
}

TEST(AppCellTest, WindowCallbacksMayEnterAFreeOrVanishedAppOnly) {
  std::weak_ptr<AppCell> weak;
  {
    testing::TestApp test;
    weak = test.cell;
    EXPECT_TRUE(AppCell::try_borrow_for_window(weak));
    // Declared after `test`, so it is destroyed first and the borrow has ended by the time the App
    // goes away.
    AppRef busy = test.cell->borrow();
    EXPECT_FALSE(AppCell::try_borrow_for_window(weak));
  }
  EXPECT_TRUE(AppCell::try_borrow_for_window(weak)) << "a vanished App lets the caller meet \"app was released\"";
}

TEST(AppCellDeathTest, ConflictingBorrowEndsTheProgramWithTheBorrowError) {
  testing::TestApp test;
  AppMut app = test.borrow();
  // The conflicting borrow runs in a child process, so this one survives it. The location defaults
  // to the call site, which is why the pattern expects this test's file name.
  EXPECT_DEATH(test.cell->borrow_mut(),
               "RefCell already borrowed: attempted mutable App borrow at .*app_cell_test.cpp");
}

}  // namespace
}  // namespace brix
