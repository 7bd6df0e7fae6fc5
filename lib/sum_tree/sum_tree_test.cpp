#include "lib/sum_tree/sum_tree.h"

#include <cstdint>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

namespace sum_tree {
namespace {

struct Row {
  struct Summary {
    uint64_t count = 0;
    float height = 0;
    Summary& operator+=(const Summary& other) {
      count += other.count;
      height += other.height;
      return *this;
    }
  };
  float height = 0;
  Summary summary() const { return {1, height}; }
};

using Rows = SumTree<Row>;

float height_of(const Row::Summary& s) { return s.height; }

Rows rows(std::vector<float> heights) {
  std::vector<Row> items;
  for (float h : heights) items.push_back({h});
  return Rows::from_items(std::move(items));
}

std::vector<float> heights(const Rows& tree) {
  std::vector<float> out;
  tree.for_each_from(0, [&](uint64_t, const Row& row) {
    out.push_back(row.height);
    return true;
  });
  return out;
}

// Heights 0, 1, 2, ... so that every item and every sum is distinct.
std::vector<float> ramp(size_t n, float first = 0) {
  std::vector<float> out(n);
  std::iota(out.begin(), out.end(), first);
  return out;
}

TEST(SumTree, AnEmptyTreeHasNothing) {
  Rows tree;
  EXPECT_EQ(tree.count(), 0u);
  EXPECT_EQ(tree.item(0), nullptr);
  EXPECT_EQ(tree.summary().height, 0);
  EXPECT_EQ(tree.seek(height_of, 0.f, Bias::Right).first, 0u);
}

TEST(SumTree, SummariesBeforeEveryIndexOfADeepTree) {
  // Enough items for three levels of nodes; small heights keep every sum exact in floats.
  std::vector<float> h(40'000);
  for (size_t i = 0; i < h.size(); ++i) h[i] = static_cast<float>(i % 7);
  Rows tree = rows(h);
  ASSERT_EQ(tree.count(), h.size());
  double sum = 0;
  for (uint64_t i = 0; i < h.size(); i += 997) {
    sum = 0;
    for (uint64_t j = 0; j < i; ++j) sum += h[j];
    EXPECT_EQ(tree.summary_before(i).count, i);
    EXPECT_EQ(tree.summary_before(i).height, static_cast<float>(sum));
    EXPECT_EQ(tree.item(i)->height, h[i]);
  }
  EXPECT_EQ(tree.summary_before(h.size()).count, h.size());
}

TEST(SumTree, SeeksStopOnTheItemHoldingTheTarget) {
  // Items of heights 10, 0, 20, 30: boundaries at 10 (twice), 30 and 60.
  Rows tree = rows({10, 0, 20, 30});
  struct Case {
    float target;
    Bias bias;
    uint64_t index;
    float before;
  };
  for (Case c : {Case{0, Bias::Right, 0, 0}, Case{0, Bias::Left, 0, 0}, Case{5, Bias::Right, 0, 0},
                 // On a boundary: right goes on past the empty item, left keeps the earlier one.
                 Case{10, Bias::Right, 2, 10}, Case{10, Bias::Left, 0, 0}, Case{29.5f, Bias::Left, 2, 10},
                 Case{30, Bias::Left, 2, 10}, Case{30, Bias::Right, 3, 30}, Case{60, Bias::Left, 3, 30},
                 Case{60, Bias::Right, 4, 60}, Case{1000, Bias::Left, 4, 60}}) {
    auto [index, before] = tree.seek(height_of, c.target, c.bias);
    EXPECT_EQ(index, c.index) << c.target << (c.bias == Bias::Left ? " left" : " right");
    EXPECT_EQ(before.height, c.before) << c.target;
    EXPECT_EQ(before.count, index);
  }
}

TEST(SumTree, SeeksByCountInADeepTree) {
  Rows tree = rows(std::vector<float>(10'000, 3));
  auto count_of = [](const Row::Summary& s) { return s.count; };
  for (uint64_t i : {0u, 1u, 31u, 32u, 1023u, 1024u, 9'999u}) {
    auto [index, before] = tree.seek(count_of, i, Bias::Right);
    EXPECT_EQ(index, i);
    EXPECT_EQ(before.height, 3.0f * i);
  }
  EXPECT_EQ(tree.seek(height_of, 3.0f * 5000 + 1, Bias::Right).first, 5000u);
}

TEST(SumTree, SplicesKeepOrderAndShareTheOldTree) {
  std::vector<float> h = ramp(5'000);
  Rows tree = rows(h);
  Rows snapshot = tree;
  struct Case {
    uint64_t begin, end;
    size_t inserted;
  };
  for (Case c : {Case{0, 0, 3}, Case{0, 5'000, 0}, Case{17, 4'000, 1}, Case{4'999, 5'000, 70}, Case{5'000, 5'000, 2},
                 Case{100, 100, 2'000}, Case{2'500, 2'501, 1}}) {
    std::vector<Row> items;
    for (size_t i = 0; i < c.inserted; ++i) items.push_back({-1.0f - static_cast<float>(i)});
    Rows spliced = tree.splice(c.begin, c.end, items);
    std::vector<float> want(h.begin(), h.begin() + static_cast<ptrdiff_t>(c.begin));
    for (const Row& row : items) want.push_back(row.height);
    want.insert(want.end(), h.begin() + static_cast<ptrdiff_t>(c.end), h.end());
    EXPECT_EQ(heights(spliced), want) << c.begin << ".." << c.end << " + " << c.inserted;
    EXPECT_EQ(spliced.count(), want.size());
    EXPECT_EQ(spliced.summary().count, want.size());
  }
  EXPECT_TRUE(snapshot.shares_root_with(tree));
  EXPECT_EQ(heights(snapshot), h);
}

TEST(SumTree, ReplacingARunCopiesOnlyItsPathAndKeepsTheRest) {
  std::vector<float> h = ramp(3'000);
  Rows tree = rows(h);
  struct Case {
    uint64_t begin;
    size_t replaced;
  };
  // Within a leaf, across leaves and inner nodes, and past the end (the rest is dropped).
  for (Case c : {Case{0, 1}, Case{31, 2}, Case{1'000, 1'100}, Case{2'990, 20}, Case{3'000, 1}}) {
    std::vector<Row> items(c.replaced, Row{-1});
    Rows replaced = tree.replace(c.begin, items);
    std::vector<float> want = h;
    for (size_t i = 0; i < c.replaced && c.begin + i < want.size(); ++i) want[c.begin + i] = -1;
    EXPECT_EQ(heights(replaced), want) << c.begin << " + " << c.replaced;
    float sum = 0;
    for (float v : want) sum += v;
    EXPECT_EQ(replaced.summary().height, sum);
    EXPECT_EQ(replaced.summary_before(c.begin + 1).count, std::min<uint64_t>(c.begin + 1, want.size()));
  }
  EXPECT_EQ(heights(tree), h);
}

TEST(SumTree, ManySmallAppendsStayShallowEnoughToSeek) {
  Rows tree;
  for (int i = 0; i < 3'000; ++i) tree = tree.append(rows({static_cast<float>(i)}));
  // Then cut it up and put it back together out of small pieces.
  Rows rebuilt;
  for (uint64_t at = 0; at < tree.count(); at += 7) rebuilt = rebuilt.append(tree.slice(at, at + 7));
  EXPECT_EQ(heights(rebuilt), ramp(3'000));
  for (uint64_t i = 0; i < 3'000; i += 101) EXPECT_EQ(rebuilt.item(i)->height, static_cast<float>(i));
}

TEST(SumTree, WalksPruneByTheSummaryAndStopWhenAsked) {
  Rows tree = rows(std::vector<float>(1'000, 0));
  tree = tree.splice(700, 701, {Row{5}});
  std::vector<uint64_t> seen;
  size_t nodes_looked_at = 0;
  tree.for_each_where(
      [&](const Row::Summary& s) {
        ++nodes_looked_at;
        return s.height > 0;
      },
      [&](uint64_t index, const Row&) {
        seen.push_back(index);
        return true;
      });
  EXPECT_EQ(seen, std::vector<uint64_t>{700});
  EXPECT_LT(nodes_looked_at, 100u);
  seen.clear();
  tree.for_each_from(998, [&](uint64_t index, const Row&) {
    seen.push_back(index);
    return false;
  });
  EXPECT_EQ(seen, std::vector<uint64_t>{998});
}

}  // namespace
}  // namespace sum_tree
