#include "base/unique_function.h"

#include <array>
#include <memory>
#include <utility>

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

// Counts the live copies of a target's state, so that each target is seen destroyed exactly
// once however often it moved.
struct Tally {
  int* live;
  explicit Tally(int* count) : live(count) { ++*live; }
  Tally(Tally&& other) noexcept : live(other.live) { ++*live; }
  Tally(const Tally&) = delete;
  ~Tally() { --*live; }
};

// A target of about `Bytes` bytes, kept in the function or on the heap by its size; it
// answers its size plus the argument.
template <size_t Bytes>
UniqueFunction<size_t(size_t)> tallied(int* live) {
  std::array<char, Bytes> padding{};
  return [tally = Tally(live), padding](size_t x) { return padding.size() + x; };
}

TEST(UniqueFunctionTest, SmallAndLargeTargetsLiveOnceThroughMovesAndAssignments) {
  int live = 0;
  {
    UniqueFunction<size_t(size_t)> small = tallied<1>(&live);
    UniqueFunction<size_t(size_t)> large = tallied<64>(&live);
    EXPECT_EQ(live, 2);
    UniqueFunction<size_t(size_t)> moved = std::move(small);
    EXPECT_EQ(moved(100), 101u);
    moved = std::move(large);
    EXPECT_EQ(live, 1);
    EXPECT_EQ(moved(100), 164u);
    moved = tallied<2>(&live);
    EXPECT_EQ(live, 1);
    EXPECT_EQ(moved(100), 102u);
    moved = nullptr;
    EXPECT_EQ(live, 0);
    EXPECT_FALSE(moved);
  }
  EXPECT_EQ(live, 0);
}

// A target whose state, as it is destroyed by an assignment, asks the function it was held in:
// the new target must already be there.
TEST(UniqueFunctionTest, AssignmentDestroysTheOldTargetOnceTheNewOneIsInPlace) {
  using Function = UniqueFunction<int()>;
  struct AskOnDestroy {
    Function* holder;
    int* answer;
    AskOnDestroy(Function* h, int* a) : holder(h), answer(a) {}
    AskOnDestroy(AskOnDestroy&& other) noexcept : holder(std::exchange(other.holder, nullptr)), answer(other.answer) {}
    ~AskOnDestroy() {
      if (holder) *answer = (*holder)();
    }
  };
  for (bool large : {false, true}) {
    Function function;
    int answer = 0;
    std::array<char, 64> padding{};
    if (large) {
      function = [ask = AskOnDestroy(&function, &answer), padding] { return 1 + static_cast<int>(padding[0]); };
    } else {
      function = [ask = AskOnDestroy(&function, &answer)] { return 1; };
    }
    function = [] { return 2; };
    EXPECT_EQ(answer, 2) << (large ? "large" : "small");
  }
}

}  // namespace
}  // namespace base
