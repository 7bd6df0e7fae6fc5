#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "framework/app/entity_id.h"
#include "framework/app/read_cells.h"
#include "framework/support/type_id.h"
#include "framework/window/dependency_index.h"

namespace brix {

class App;

// Where the read logs stood when a dependency scope opened, and the change counters then.
struct ReadPositions {
  uint64_t entities = 0;
  uint64_t globals = 0;
  uint64_t versions = 0;
  uint64_t cells = 0;
  uint64_t global_generation = 0;
  uint64_t entity_generation = 0;
  uint64_t update_counter = 0;
};

// The log ranges of one nested scope (or of a merged record), which the enclosing scope
// counts among all its reads but not among its own.
struct ChildReadRanges {
  LogRange entities;
  LogRange globals;
  LogRange versions;
  LogRange cells;
};

using EntityList = std::shared_ptr<const std::vector<EntityId>>;
using GlobalList = std::shared_ptr<const std::vector<TypeId>>;
using VersionList = std::shared_ptr<const std::vector<VersionRead>>;

// What a piece of building work read: entities and global keys (sorted, each once, interned
// so that equal sets share their lists), version cells with the versions read, shared cells,
// and the change counters as they stood when the work began. Immutable once built.
struct DependencySet {
  EntityList entities;
  GlobalList globals;
  VersionList versions;
  CellReads cells;  // null when no cell was read
  uint64_t global_generation = 0;
  uint64_t entity_generation = 0;
  // The update counter when the work began (epoch_bound) and when the set was built
  // (epoch_snapshot), and the windows of updates the work made itself (excluded).
  RenderTimeRecord updates;

  // Reads nothing; never stale.
  static DependencySet empty();
  // A copy measured from `counter` on: updates before it no longer count.
  DependencySet clone_with_update_counter(uint64_t counter) const;
  // Both sets' reads, with the older generations, so that every change either would have
  // seen still counts.
  static DependencySet merge(const DependencySet& a, const DependencySet& b);
};

// The set without the reads of entities the App no longer holds: a merged set outlives the
// records it came from, and a released entity can neither change nor be read again.
DependencySet without_released_entities(App& app, DependencySet set);

// The sorted union of two sorted lists: one of them itself when it holds the other.
EntityList union_entities(const EntityList& a, const EntityList& b);
GlobalList union_globals(const GlobalList& a, const GlobalList& b);

// Scopes of dependency tracking. While one is open, every read of an entity, a global, a
// version cell and a shared cell is logged; closing a scope turns its part of the logs into
// two sets: everything it read, nested scopes included, and only its own reads. Scopes pair
// strictly and nest; the outermost close empties the logs.
namespace dependency_scope {
ReadPositions open(App& app);
// (all, own).
std::pair<DependencySet, DependencySet> close(App& app, const ReadPositions& positions);
// The innermost scope's own reads so far, without closing it; stops at a render mark set
// in this tracking period.
DependencySet collect_since(App& app, const ReadPositions& positions);
// Makes a stored set's reads count as reads of the enclosing scopes (and of the window
// being drawn); answers the cell log's positions before and after.
std::pair<uint64_t, uint64_t> merge_into_current(App& app, const DependencySet& set);
// The lengths of the entity, global and version logs of the App last tracked on this
// thread; none before any.
std::optional<std::array<uint64_t, 3>> current_positions();
// Ends the reads that count as a render's own at this point (element constructors that
// read more after their render call it).
void mark_render_end();
}  // namespace dependency_scope

// Staleness: whether what the set read changed since it was built.
bool globals_or_versions_changed(App& app, const DependencySet& set);
// `include_leases`: updates made outside tracking and not notified yet count too.
bool is_stale(App& app, const DependencySet& set, bool include_leases);
bool is_stale_ignoring_updates(App& app, const DependencySet& set);

}  // namespace brix
