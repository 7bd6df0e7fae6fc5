#pragma once

#include <cstdint>
#include <optional>

#include "base/fx_hash.h"
#include "base/source_location.h"
#include "framework/support/inline_vector.h"
#include "framework/support/shared_string.h"

namespace brix {

class App;

// For each group name, the hitboxes of the elements that declared the group and are
// painting now, innermost on top: group-hover and group-active styles test the top one.
// A global of the App; between frames every stack is empty while the names stay.
class GroupHitboxMap {
 public:
  static std::optional<uint64_t> top(const SharedString& group, App& app);
  // Keeps the first key string stored for a name.
  static void push(const SharedString& group, uint64_t hitbox, App& app);
  // A name that was never pushed is a broken contract of the element code at `location`.
  static void pop(const SharedString& group, App& app, base::SourceLocation location = base::SourceLocation::current());

 private:
  base::FxHashMap<SharedString, InlineVector<uint64_t, 1>> groups_;
};

}  // namespace brix
