#pragma once

#include <cstdint>
#include <vector>

#include "base/fx_hash.h"
#include "framework/elements/shared_string.h"

namespace brix {

class App;

// The entries that the elements of each named group push before their members draw and
// pop afterwards: a global of the App.
class GroupBounds {
 public:
  // Each push is a change of the global, which its observers hear of.
  static void push(App& app, SharedString group, uint64_t entry);

  // The group's entries, oldest first; null for a group with none.
  const std::vector<uint64_t>* entries(const SharedString& group) const;

 private:
  base::FxHashMap<SharedString, std::vector<uint64_t>> groups_;
};

}  // namespace brix
