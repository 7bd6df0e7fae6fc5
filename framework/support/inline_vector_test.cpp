#include "framework/support/inline_vector.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace brix {
namespace {

// A move-only value that counts the live ones.
struct CountedValue {
  static inline int live = 0;
  std::unique_ptr<int> value;
  explicit CountedValue(int v) : value(std::make_unique<int>(v)) { ++live; }
  CountedValue(CountedValue&& other) noexcept : value(std::move(other.value)) { ++live; }
  ~CountedValue() { --live; }
};

std::vector<int> inline_values(const InlineVector<CountedValue, 2>& list) {
  std::vector<int> out;
  for (const CountedValue& c : list) out.push_back(c.value ? *c.value : -1);
  return out;
}

TEST(InlineVectorTest, KeepsItsValuesInOrderInPlaceAndOnTheHeap) {
  for (int n : {0, 1, 2, 3, 9}) {
    {
      InlineVector<CountedValue, 2> list;
      std::vector<int> expected;
      for (int i = 0; i < n; ++i) {
        list.emplace_back(i * 10);
        expected.push_back(i * 10);
      }
      EXPECT_EQ(inline_values(list), expected) << n;
      EXPECT_EQ(list.size(), static_cast<size_t>(n));
      EXPECT_EQ(CountedValue::live, n);

      // Moved whole, from its inline room or its heap block: the source is left empty.
      InlineVector<CountedValue, 2> moved(std::move(list));
      EXPECT_EQ(inline_values(moved), expected) << n;
      EXPECT_TRUE(list.empty());
      InlineVector<CountedValue, 2> assigned;
      assigned.emplace_back(99);
      assigned = std::move(moved);
      EXPECT_EQ(inline_values(assigned), expected) << n;
      EXPECT_TRUE(moved.empty());
      EXPECT_EQ(CountedValue::live, n);

      // Emptied, it takes values again.
      list.emplace_back(7);
      EXPECT_EQ(inline_values(list), std::vector<int>{7});
    }
    EXPECT_EQ(CountedValue::live, 0) << n;
  }
}

TEST(InlineVectorTest, AValueOfTheListAddedAsItGrowsIsReadBeforeItMoves) {
  InlineVector<std::shared_ptr<int>, 2> list;
  list.push_back(std::make_shared<int>(1));
  list.push_back(std::make_shared<int>(2));
  list.emplace_back(list[0]);  // grows: the argument lives in the room being left
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[2], list[0]);
  EXPECT_EQ(list[0].use_count(), 2);
}

TEST(InlineVectorTest, ReservedRoomKeepsTheValuesWhereTheyAre) {
  InlineVector<int, 2> list;
  list.push_back(1);
  list.reserve(2);  // fits in place: nothing moves
  const int* inline_room = list.data();
  list.reserve(8);
  EXPECT_NE(list.data(), inline_room);
  const int* block = list.data();
  for (int i = 2; i <= 8; ++i) list.push_back(i);
  EXPECT_EQ(list.data(), block);
  EXPECT_EQ(list.size(), 8u);
  EXPECT_EQ(list.back(), 8);
}

TEST(InlineVectorTest, ACopyHoldsEqualValuesAndLeavesTheSourceAsItWas) {
  for (int n : {0, 1, 3}) {
    InlineVector<std::shared_ptr<int>, 1> list;
    for (int i = 0; i < n; ++i) list.push_back(std::make_shared<int>(i));
    InlineVector<std::shared_ptr<int>, 1> copy(list);
    InlineVector<std::shared_ptr<int>, 1> assigned;
    assigned.push_back(std::make_shared<int>(99));
    assigned = copy;
    const auto& itself = assigned;  // through a reference, so the compiler lets the test do it
    assigned = itself;              // kept
    ASSERT_EQ(list.size(), static_cast<size_t>(n));
    ASSERT_EQ(copy.size(), list.size());
    ASSERT_EQ(assigned.size(), list.size());
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(copy[i], list[i]) << n;
      EXPECT_EQ(assigned[i], list[i]) << n;
      EXPECT_EQ(list[i].use_count(), 3) << n;
    }
    if (n > 0) {
      EXPECT_NE(copy.data(), list.data());
    }
  }
}

}  // namespace
}  // namespace brix
