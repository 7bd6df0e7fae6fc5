#pragma once

// The items of one feed are kept up to a bound, newest first, so that a feed of any length
// costs the program no more than a feed of the bound's length: in memory while it is read, in
// the state, and in the images a refresh downloads for it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "src/core/feed/channel_feed.h"

namespace kivora {

// Far above what a real feed carries (they list tens of items, rarely a few hundred).
inline constexpr size_t kItemsPerFeed = 500;

// Collects items as a reader meets them and keeps the `bound` newest: a later publication date
// wins, an item without one counts as older than every dated item, and between equals the
// earlier in the document wins. Holds at most `bound` items at any time.
class NewestItems {
 public:
  explicit NewestItems(size_t bound = kItemsPerFeed) : bound_(bound) {}

  void offer(FeedItem item);
  // Whether the next item offered, published at `date`, would be kept; a reader asks before it
  // builds an item, and counts one it would not keep with `pass_over` instead.
  bool keeps(const std::optional<json::UtcTime>& date) const;
  void pass_over() { ++offered_; }
  // The kept items, in the order they were offered. Once only.
  std::vector<FeedItem> take();

  // Every item offered, kept or not.
  size_t offered() const { return offered_; }
  size_t bound() const { return bound_; }

 private:
  // The date's presence and value, then the position turned round: greater is newer.
  struct Age {
    bool dated = false;
    int64_t date = 0;
    int64_t later_first = 0;
  };
  struct Kept {
    Age age;
    FeedItem item;
  };
  static bool newer(const Age& a, const Age& b);
  Age next_age(const std::optional<json::UtcTime>& date) const;

  size_t bound_;
  size_t offered_ = 0;
  // A heap whose front is the oldest kept item once the bound is reached.
  std::vector<Kept> kept_;
};

// Cuts a list that has been read whole down to its `bound` newest items, in the same way.
// Returns how many items there were.
size_t keep_newest_items(std::vector<FeedItem>& items, size_t bound = kItemsPerFeed);

}  // namespace kivora
