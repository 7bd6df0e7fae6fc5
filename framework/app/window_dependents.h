#pragma once

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "framework/platform/window_id.h"

namespace brix {

class WindowInvalidator;

// The windows whose views read one entity, in window-id order, each with the invalidator to
// tell of a change. An entity has a handful at most: a sorted vector walks faster than a
// tree and allocates once.
class WindowDependents {
 public:
  using Entry = std::pair<WindowId, std::shared_ptr<WindowInvalidator>>;

  // Adds the window, replacing its earlier invalidator.
  void insert(WindowId window, std::shared_ptr<WindowInvalidator> invalidator) {
    auto at = lower_bound(window);
    if (at != entries_.end() && at->first == window) {
      at->second = std::move(invalidator);
    } else {
      entries_.emplace(at, window, std::move(invalidator));
    }
  }
  void erase(WindowId window) {
    auto at = lower_bound(window);
    if (at != entries_.end() && at->first == window) entries_.erase(at);
  }
  bool empty() const { return entries_.empty(); }
  std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
  std::vector<Entry>::const_iterator end() const { return entries_.end(); }

 private:
  std::vector<Entry>::iterator lower_bound(WindowId window) {
    return std::lower_bound(entries_.begin(), entries_.end(), window,
                            [](const Entry& entry, WindowId id) { return entry.first < id; });
  }

  std::vector<Entry> entries_;
};

}  // namespace brix
