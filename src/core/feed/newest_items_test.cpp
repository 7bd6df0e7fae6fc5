#include "src/core/feed/newest_items.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kivora {
namespace {

// Items named by their id, dated in seconds when the date is given.
FeedItem item(std::string id, std::optional<int64_t> date) {
  FeedItem made;
  made.id = std::move(id);
  if (date) made.date_published = json::UtcTime{*date, 0};
  return made;
}

std::vector<std::string> ids(const std::vector<FeedItem>& items) {
  std::vector<std::string> out;
  for (const FeedItem& kept : items) out.push_back(kept.id);
  return out;
}

TEST(NewestItemsTest, KeepsTheNewestUpToTheBoundInDocumentOrder) {
  struct Case {
    const char* what;
    std::vector<FeedItem> offered;
    size_t bound;
    std::vector<std::string> kept;
  };
  const std::vector<Case> cases = {
      {"under the bound, all", {item("a", 1), item("b", std::nullopt)}, 3, {"a", "b"}},
      {"newest first", {item("a", 10), item("b", 30), item("c", 20), item("d", 40)}, 2, {"b", "d"}},
      {"undated count as oldest", {item("a", std::nullopt), item("b", 5), item("c", std::nullopt)}, 1, {"b"}},
      {"equals: the earlier wins", {item("a", 7), item("b", 7), item("c", 7)}, 2, {"a", "b"}},
      {"undated: document order", {item("a", std::nullopt), item("b", std::nullopt), item("c", std::nullopt)}, 2,
       {"a", "b"}},
      {"bound zero keeps nothing", {item("a", 1)}, 0, {}},
  };
  for (const Case& c : cases) {
    NewestItems newest(c.bound);
    for (const FeedItem& offered : c.offered) newest.offer(offered);
    EXPECT_EQ(newest.offered(), c.offered.size()) << c.what;
    EXPECT_EQ(ids(newest.take()), c.kept) << c.what;

    // A reader that asks first and only counts what would not be kept ends the same.
    NewestItems asking(c.bound);
    for (const FeedItem& offered : c.offered) {
      if (asking.keeps(offered.date_published)) {
        asking.offer(offered);
      } else {
        asking.pass_over();
      }
    }
    EXPECT_EQ(asking.offered(), c.offered.size()) << c.what;
    EXPECT_EQ(ids(asking.take()), c.kept) << c.what;

    std::vector<FeedItem> whole = c.offered;
    EXPECT_EQ(keep_newest_items(whole, c.bound), c.offered.size()) << c.what;
    EXPECT_EQ(ids(whole), c.kept) << c.what;
  }
}

TEST(NewestItemsTest, AHundredThousandItemsPassThroughAFullKeeper) {
  NewestItems newest(500);
  for (int64_t n = 0; n < 100'000; ++n) newest.offer(item(std::to_string(n), (n * 7919) % 100'000));
  const std::vector<FeedItem> kept = newest.take();
  ASSERT_EQ(kept.size(), 500u);
  for (const FeedItem& one : kept) EXPECT_GE(one.date_published->unix_secs, 99'500);
}

}  // namespace
}  // namespace kivora
