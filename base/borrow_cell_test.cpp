/*
 * Exercises BorrowCell's rule from both sides: borrows that may coexist, and the end of the
 * program when one may not.
 */
#include "base/borrow_cell.h"

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(BorrowCellTest, SharedBorrowsCoexistAndReleaseOnScopeEnd) {
  BorrowCell<int> cell(5);
  {
    auto a = cell.borrow();
    auto b = cell.borrow();
    EXPECT_EQ(*a + *b, 10);
    // a and b hold the shared count at 2 until the block ends, so a mutable borrow is refused.
    EXPECT_FALSE(cell.try_borrow_mut().has_value());
  }
  {
    auto m = cell.borrow_mut();
    *m = 7;
    EXPECT_FALSE(cell.try_borrow().has_value());
  }
  EXPECT_EQ(*cell.borrow(), 7);
}

TEST(BorrowCellDeathTest, BorrowingAgainstTheRuleEndsTheProgram) {
  BorrowCell<int> cell(1);
  EXPECT_DEATH(
      {
        auto m = cell.borrow_mut();
        auto r = cell.borrow();
      },
      "already mutably borrowed");
  // The death test above ran in a child process, so the cell is still unborrowed here.
  EXPECT_DEATH(
      {
        auto r = cell.borrow();
        auto m = cell.borrow_mut();
      },
      "already borrowed");
}

}  // namespace
}  // namespace base
