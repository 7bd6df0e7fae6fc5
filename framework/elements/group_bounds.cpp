/*
 * Keeps per-group lists of numbers in one App global, which the first push creates; entries only
 * reads and never adds a group.
 */
#include "framework/elements/group_bounds.h"

#include "framework/app/app.h"

namespace brix {

void GroupBounds::push(App& app, SharedString group, uint64_t entry) {
  app.global_or_insert_default<GroupBounds>().groups_[std::move(group)].push_back(entry);
}

const std::vector<uint64_t>* GroupBounds::entries(const SharedString& group) const {
  auto found = groups_.find(group);
  return found == groups_.end() ? nullptr : &found->second;
}

}  // namespace brix
