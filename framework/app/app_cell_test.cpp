#include "framework/app/app_cell.h"

#include <source_location>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "framework/testing/test_app.h"

namespace brix {
namespace {

std::string where(std::source_location at) { return fmt::format("{}:{}:{}", at.file_name(), at.line(), at.column()); }

TEST(AppCellTest, ConflictNamesTheBorrowThatOpenedTheGroup) {
  testing::TestApp test;
  std::source_location outer = std::source_location::current();
  AppRef first = test.cell->try_borrow(outer).take();
  AppRef second = test.cell->try_borrow().take();  // joins the group; the record stays at `outer`

  std::source_location attempt = std::source_location::current();
  base::Result<AppMut> conflict = test.cell->try_borrow_mut(attempt);
  ASSERT_FALSE(conflict);
  EXPECT_EQ(conflict.error().to_string(), "RefCell already borrowed: attempted mutable App borrow at " +
                                              where(attempt) + "; existing shared borrow group began at " +
                                              where(outer));
}

TEST(AppCellTest, SharedBorrowAgainstTheMutableOneFails) {
  testing::TestApp test;
  std::source_location held = std::source_location::current();
  AppMut app = test.cell->try_borrow_mut(held).take();
  std::source_location attempt = std::source_location::current();
  base::Result<AppRef> conflict = test.cell->try_borrow(attempt);
  ASSERT_FALSE(conflict);
  EXPECT_EQ(conflict.error().to_string(), "RefCell already borrowed: attempted shared App borrow at " + where(attempt) +
                                              "; existing mutable borrow group began at " + where(held));
}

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
    AppRef busy = test.cell->borrow();
    EXPECT_FALSE(AppCell::try_borrow_for_window(weak));
  }
  EXPECT_TRUE(AppCell::try_borrow_for_window(weak)) << "a vanished App lets the caller meet \"app was released\"";
}

TEST(AppCellDeathTest, ConflictingBorrowEndsTheProgramWithTheBorrowError) {
  testing::TestApp test;
  AppMut app = test.borrow();
  EXPECT_DEATH(test.cell->borrow_mut(),
               "RefCell already borrowed: attempted mutable App borrow at .*app_cell_test.cpp");
}

}  // namespace
}  // namespace brix
