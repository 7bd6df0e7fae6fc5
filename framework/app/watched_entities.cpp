/*
 * Counts notifications per watched entity in a table of the calling thread, so acquire, bump and
 * release must run on one thread to meet the same entry.
 */
#include "framework/app/watched_entities.h"

namespace brix {

WatchedEntities& WatchedEntities::current() {
  thread_local WatchedEntities table;
  return table;
}

void WatchedEntities::acquire(EntityId id) { ++entries_[id].watchers; }

void WatchedEntities::release(EntityId id) {
  auto found = entries_.find(id);
  if (found == entries_.end()) return;
  // With two watchers the first release keeps the count; the second erases it, and a later acquire
  // starts from 0.
  if (--found->second.watchers == 0) entries_.erase(found);
}

void WatchedEntities::bump(EntityId id) {
  if (entries_.empty()) return;
  auto found = entries_.find(id);
  if (found != entries_.end()) ++found->second.notify_count;
}

uint64_t WatchedEntities::notify_count(EntityId id) const {
  auto found = entries_.find(id);
  // An unwatched entity also reads 0; watched() tells the two apart.
  return found == entries_.end() ? 0 : found->second.notify_count;
}

EntityIdMap<uint64_t> WatchedEntities::notify_counts() const {
  EntityIdMap<uint64_t> counts;
  for (const auto& [id, entry] : entries_) counts[id] = entry.notify_count;
  return counts;
}

}  // namespace brix
