#include "src/core/feed/newest_items.h"

#include <algorithm>
#include <utility>

namespace kivora {

bool NewestItems::newer(const Age& a, const Age& b) {
  if (a.dated != b.dated) return a.dated;
  if (a.date != b.date) return a.date > b.date;
  return a.later_first > b.later_first;
}

NewestItems::Age NewestItems::next_age(const std::optional<json::UtcTime>& date) const {
  return Age{date.has_value(), date ? date->unix_secs : 0, -static_cast<int64_t>(offered_)};
}

bool NewestItems::keeps(const std::optional<json::UtcTime>& date) const {
  if (kept_.size() < bound_) return true;
  return bound_ != 0 && newer(next_age(date), kept_.front().age);
}

void NewestItems::offer(FeedItem item) {
  if (!keeps(item.date_published)) {
    pass_over();
    return;
  }
  Kept next{next_age(item.date_published), std::move(item)};
  ++offered_;
  // The heap's front is the item every other kept one is newer than.
  auto older_on_top = [](const Kept& a, const Kept& b) { return newer(a.age, b.age); };
  if (kept_.size() < bound_) {
    kept_.push_back(std::move(next));
    std::push_heap(kept_.begin(), kept_.end(), older_on_top);
    return;
  }
  std::pop_heap(kept_.begin(), kept_.end(), older_on_top);
  kept_.back() = std::move(next);
  std::push_heap(kept_.begin(), kept_.end(), older_on_top);
}

std::vector<FeedItem> NewestItems::take() {
  std::sort(kept_.begin(), kept_.end(),
            [](const Kept& a, const Kept& b) { return a.age.later_first > b.age.later_first; });
  std::vector<FeedItem> items;
  items.reserve(kept_.size());
  for (Kept& kept : kept_) items.push_back(std::move(kept.item));
  kept_.clear();
  return items;
}

size_t keep_newest_items(std::vector<FeedItem>& items, size_t bound) {
  const size_t total = items.size();
  if (total <= bound) return total;
  NewestItems newest(bound);
  for (FeedItem& item : items) newest.offer(std::move(item));
  items = newest.take();
  return total;
}

}  // namespace kivora
