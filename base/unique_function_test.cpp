#include "base/unique_function.h"

#include <memory>

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(UniqueFunctionTest, HoldsMoveOnlyStateAndMoves) {
  auto owned = std::make_unique<int>(41);
  UniqueFunction<int(int)> add = [p = std::move(owned)](int x) { return *p + x; };
  ASSERT_TRUE(add);
  UniqueFunction<int(int)> moved = std::move(add);
  EXPECT_FALSE(add);
  EXPECT_EQ(moved(1), 42);
  UniqueFunction<void()> empty;
  EXPECT_FALSE(empty);
}

}  // namespace
}  // namespace base
