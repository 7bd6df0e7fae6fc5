/*
 * Keeps, in a global of the App, one stack of hitbox ids per group name, which painting elements
 * push to and pop from, so a lookup finds the innermost open group.
 */
#include "framework/elements/div/group_hitbox_map.h"

#include "framework/app/app.h"

namespace brix {

// Looking never creates the global: a missing global, an unknown name and an emptied stack all
// answer nullopt.
std::optional<uint64_t> GroupHitboxMap::top(const SharedString& group, App& app) {
  const GroupHitboxMap* map = app.try_read_global<GroupHitboxMap>();
  if (!map) return std::nullopt;
  auto found = map->groups_.find(group);
  if (found == map->groups_.end() || found->second.empty()) return std::nullopt;
  return found->second.back();
}

void GroupHitboxMap::push(const SharedString& group, uint64_t hitbox, App& app) {
  app.global_or_insert_default<GroupHitboxMap>().groups_[group].push_back(hitbox);
}

void GroupHitboxMap::pop(const SharedString& group, App& app, base::SourceLocation location) {
  GroupHitboxMap& map = app.global_or_insert_default<GroupHitboxMap>();
  auto found = map.groups_.find(group);
  if (found == map.groups_.end()) base::fatal(fmt::format("no hitbox group named \"{}\" was pushed", group), location);
  // After pushes of 7 and 9 the top is 9, and one pop brings back 7.
  if (!found->second.empty()) found->second.pop_back();
}

}  // namespace brix
