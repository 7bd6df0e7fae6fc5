/*
 * Logs what a piece of work reads and later tells whether any of it has changed. Opening a scope
 * notes the lengths of the read logs, and closing it cuts out what was added since and turns it
 * into dependency sets. The closed range is then handed to the enclosing scope, which counts it
 * among all its reads but leaves it out of its own. Scopes share one tracker per thread and must
 * close innermost first, because a close takes the last frame of child ranges.
 */
#include "framework/fast/dependencies.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>

#include <fmt/format.h>

#include "base/fx_hash.h"
#include "base/panic.h"
#include "framework/app/app.h"

namespace brix {

namespace {

// Orders by index, then by version, so (3, 1) < (3, 2) < (4, 1). Sorting, the set union and the
// inclusion test must all use this same order.
bool entity_less(EntityId a, EntityId b) { return a.index != b.index ? a.index < b.index : a.version < b.version; }
uint64_t key_word(EntityId id) { return id.as_u64(); }
uint64_t key_word(TypeId key) { return key.hash_value(); }
struct EntityLess {
  bool operator()(EntityId a, EntityId b) const { return entity_less(a, b); }
};
struct TypeLess {
  bool operator()(TypeId a, TypeId b) const { return a < b; }
};

// Equal read lists share one allocation. Lists only the interner still holds are swept once
// it holds twice as many as were live at the last sweep.
template <class T>
class SliceInterner {
 public:
  using List = std::shared_ptr<const std::vector<T>>;

  // Equality goes element by element, so callers must sort and dedupe first: {1, 2} and {2, 1}
  // would be kept as two lists. An empty input gets the shared empty list, which is not kept in
  // the table.
  List intern(const std::vector<T>& items) {
    if (items.empty()) return empty_;
    if (lists_.empty() && threshold_ == 0) threshold_ = kMinThreshold;
    if (auto found = lists_.find(items); found != lists_.end()) return *found;
    if (lists_.size() >= threshold_) {
      // A use count of 1 means that only this table holds the list. If 700 of 1024 lists survive,
      // the next sweep comes at 1400; if 100 survive, the minimum of 1024 applies. The new list is
      // inserted after the sweep, so it cannot be swept here.
      std::erase_if(lists_, [](const List& list) { return list.use_count() == 1; });
      threshold_ = std::max(kMinThreshold, 2 * lists_.size());
    }
    List list = std::make_shared<const std::vector<T>>(items);
    lists_.insert(list);
    return list;
  }
  const List& empty() const { return empty_; }

 private:
  static constexpr size_t kMinThreshold = 1024;
  // Together with Equal's is_transparent, this lets find take a plain vector, so a hit allocates
  // nothing. Both overloads must give the same hash for the same contents.
  struct Hash {
    using is_transparent = void;
    size_t operator()(const std::vector<T>& items) const {
      base::FxHasher hasher;
      hasher.add_word(items.size());
      for (const T& item : items) hasher.add_word(key_word(item));
      return hasher.finish();
    }
    size_t operator()(const List& list) const { return (*this)(*list); }
  };
  struct Equal {
    using is_transparent = void;
    bool operator()(const List& a, const List& b) const { return *a == *b; }
    bool operator()(const List& a, const std::vector<T>& b) const { return *a == b; }
    bool operator()(const std::vector<T>& a, const List& b) const { return a == *b; }
  };
  std::unordered_set<List, Hash, Equal> lists_;
  size_t threshold_ = 0;
  List empty_ = std::make_shared<const std::vector<T>>();
};

// Where a render's own reads end, when an element constructor marked it.
struct RenderReadsMark {
  bool set = false;
  // Ties the mark to one period of the cell log; collect_since ignores a mark whose epoch differs
  // from the log's.
  uint64_t cell_epoch = 0;
  uint64_t cells = 0;
  uint64_t entities = 0;
  uint64_t globals = 0;
  uint64_t versions = 0;
};

// The scopes open on this thread and what their closes reuse. One frame of child ranges per
// open scope, innermost last.
struct Tracker {
  std::vector<std::vector<ChildReadRanges>> reader_stack;
  App* tracking_app = nullptr;  // while a scope is open
  RenderReadsMark mark;
  SliceInterner<EntityId> entity_lists;
  SliceInterner<TypeId> global_lists;
  VersionList empty_versions = std::make_shared<const std::vector<VersionRead>>();
  // The scratch lists keep their capacity from one set to the next; build_set clears them before
  // use.
  std::vector<EntityId> scratch_ids;
  std::vector<TypeId> scratch_keys;
};

Tracker& tracker() {
  thread_local Tracker state;
  return state;
}

[[noreturn]] void range_out_of_log(uint64_t end, size_t length) {
  base::fatal(fmt::format("range end index {} out of range for slice of length {}", end, length));
}

// Appends `log`'s entries of the range without those of the children's ranges.
template <class T, class Range>
void copy_own_part(const std::vector<T>& log, LogRange range, std::span<const ChildReadRanges> children, Range child,
                   std::vector<T>& out) {
  auto copy = [&](uint64_t from, uint64_t to) {
    // Callers pass `from` below `to`, so checking `to` covers both ends.
    if (to > log.size()) range_out_of_log(to, log.size());
    out.insert(out.end(), log.begin() + static_cast<ptrdiff_t>(from), log.begin() + static_cast<ptrdiff_t>(to));
  };
  // The cursor jumps over each child. For the range [10, 20) with children [12, 14) and [17, 18)
  // it copies [10, 12), [14, 17) and [18, 20). The children must be in log order, which holds
  // because each is added when it ends.
  uint64_t cursor = range.start;
  for (const ChildReadRanges& ranges : children) {
    LogRange part = child(ranges);
    if (cursor < part.start) copy(cursor, part.start);
    // The max keeps the cursor from moving back when a child ends before a place already passed,
    // which would copy entries twice.
    cursor = std::max(cursor, part.end);
  }
  if (cursor < range.end) copy(cursor, range.end);
}

template <class T, class Less>
std::shared_ptr<const std::vector<T>> sorted_interned(std::vector<T>& scratch, SliceInterner<T>& interner) {
  // unique drops only neighbouring duplicates, so the sort must come first: 7, 3, 7 becomes 3, 7.
  // The scratch list is changed in place and then copied by the interner if no equal list exists.
  std::sort(scratch.begin(), scratch.end(), Less());
  scratch.erase(std::unique(scratch.begin(), scratch.end()), scratch.end());
  return interner.intern(scratch);
}

template <class T>
void copy_range(const std::vector<T>& log, LogRange range, std::vector<T>& out) {
  // Both ends are checked even when the range turns out empty; a start at or after the end copies
  // nothing.
  if (range.start > log.size() || range.end > log.size()) range_out_of_log(range.end, log.size());
  if (range.start < range.end) {
    out.insert(out.end(), log.begin() + static_cast<ptrdiff_t>(range.start),
               log.begin() + static_cast<ptrdiff_t>(range.end));
  }
}

// Keeps the earliest read of each cell, in reading order. If cell 1 was read at version 4 and
// again at 5, version 4 stays, so a cell that changed during the work makes the set stale.
VersionList first_reads_of_cells(std::span<const VersionRead> reads) {
  if (reads.empty()) return tracker().empty_versions;
  auto kept = std::make_shared<std::vector<VersionRead>>();
  std::unordered_set<uint64_t> seen;
  for (const VersionRead& read : reads) {
    if (seen.insert(read.cell->id).second) kept->push_back(read);
  }
  return kept;
}

struct LogLengths {
  uint64_t entities;
  uint64_t globals;
  uint64_t versions;
  uint64_t cells;
};

// A log's length is also the position of its next entry, so two calls around some work give the
// half-open range of what it logged.
LogLengths log_lengths(App& app) {
  ChangeTracking& tracking = app.entities().change_tracking();
  return {tracking.read_log.borrow()->size(), app.global_reads().borrow()->size(),
          tracking.version_reads.borrow()->size(), CellReadLog::current().size()};
}

// A start of 5 and an end of 8 give the bound 5, the snapshot 8 and one excluded window from 5 to
// 8; equal counters exclude nothing.
RenderTimeRecord update_window(uint64_t start, uint64_t end) {
  RenderTimeRecord record{start, end, {}};
  if (end > start) record.excluded.emplace_back(start, end);
  return record;
}

// The sets of the ranges [positions, ends): all of them, or the own part without `children`.
DependencySet build_set(App& app, const ReadPositions& positions, const LogLengths& ends,
                        std::span<const ChildReadRanges> children, bool own) {
  Tracker& state = tracker();
  ChangeTracking& tracking = app.entities().change_tracking();
  // The cells stay null here; close and collect_since fill them in from the cell log.
  DependencySet set;
  LogRange entity_range{positions.entities, ends.entities};
  LogRange global_range{positions.globals, ends.globals};
  LogRange version_range{positions.versions, ends.versions};
  state.scratch_ids.clear();
  state.scratch_keys.clear();
  std::vector<VersionRead> versions;
  {
    // The block ends the borrows of the three logs as soon as the entries are copied.
    auto entity_log = tracking.read_log.borrow();
    auto global_log = app.global_reads().borrow();
    auto version_log = tracking.version_reads.borrow();
    if (own) {
      copy_own_part(
          *entity_log, entity_range, children, [](const ChildReadRanges& c) { return c.entities; }, state.scratch_ids);
      copy_own_part(
          *global_log, global_range, children, [](const ChildReadRanges& c) { return c.globals; }, state.scratch_keys);
      copy_own_part(
          *version_log, version_range, children, [](const ChildReadRanges& c) { return c.versions; }, versions);
    } else {
      copy_range(*entity_log, entity_range, state.scratch_ids);
      copy_range(*global_log, global_range, state.scratch_keys);
      copy_range(*version_log, version_range, versions);
    }
  }
  set.entities = sorted_interned<EntityId, EntityLess>(state.scratch_ids, state.entity_lists);
  set.globals = sorted_interned<TypeId, TypeLess>(state.scratch_keys, state.global_lists);
  set.versions = first_reads_of_cells(versions);
  // The generations are those from when the work began, so a change made during the work still
  // counts against the set. Updates the work made itself are handled the other way, by the
  // excluded window below.
  set.global_generation = positions.global_generation;
  set.entity_generation = positions.entity_generation;
  set.updates = update_window(positions.update_counter, tracking.tracked_change_counter);
  return set;
}

std::vector<LogRange> cell_children(std::span<const ChildReadRanges> children) {
  std::vector<LogRange> ranges;
  ranges.reserve(children.size());
  for (const ChildReadRanges& child : children) ranges.push_back(child.cells);
  return ranges;
}

// Walks both sorted lists; answers whether every entry of `small` is in `large`.
template <class T, class Less>
bool includes_all(const std::vector<T>& large, const std::vector<T>& small) {
  return std::includes(large.begin(), large.end(), small.begin(), small.end(), Less());
}

template <class T, class Less>
std::shared_ptr<const std::vector<T>> union_lists(const std::shared_ptr<const std::vector<T>>& a,
                                                  const std::shared_ptr<const std::vector<T>>& b) {
  // Handing back an input saves an allocation and keeps the list shared: {1, 2, 3} with {2}
  // answers the first pointer. Only lists that each add something, such as {1, 2} and {2, 3},
  // build a new one, and that one is not interned.
  if (b->empty() || a == b || includes_all<T, Less>(*a, *b)) return a;
  if (includes_all<T, Less>(*b, *a)) return b;
  auto joined = std::make_shared<std::vector<T>>();
  joined->reserve(a->size() + b->size());
  std::set_union(a->begin(), a->end(), b->begin(), b->end(), std::back_inserter(*joined), Less());
  return joined;
}

}  // namespace

// The lists are allocated rather than left null, because merge, the union and the staleness checks
// dereference them without a test.
DependencySet DependencySet::empty() {
  DependencySet set;
  set.entities = std::make_shared<const std::vector<EntityId>>();
  set.globals = std::make_shared<const std::vector<TypeId>>();
  set.versions = std::make_shared<const std::vector<VersionRead>>();
  return set;
}

// The windows of the set's own updates all end at or before `counter`, and only updates
// after it count now: the copy needs none of them.
DependencySet DependencySet::clone_with_update_counter(uint64_t counter) const {
  // Only the update window moves; both generations stay, so changes measured against them count as
  // before.
  return {entities, globals, versions, cells, global_generation, entity_generation, {counter, counter, {}}};
}

EntityList union_entities(const EntityList& a, const EntityList& b) { return union_lists<EntityId, EntityLess>(a, b); }
GlobalList union_globals(const GlobalList& a, const GlobalList& b) { return union_lists<TypeId, TypeLess>(a, b); }

DependencySet without_released_entities(App& app, DependencySet set) {
  const EntityRefCounts& held = *app.entities().ref_counts();
  auto released = [&](EntityId id) { return !held.holds(id); };
  // With nothing released the set goes back untouched and keeps its shared list. Otherwise the
  // filtered copy below stays sorted, since removal keeps the order, but it is not interned.
  if (std::none_of(set.entities->begin(), set.entities->end(), released)) return set;
  auto kept = std::make_shared<std::vector<EntityId>>();
  std::remove_copy_if(set.entities->begin(), set.entities->end(), std::back_inserter(*kept), released);
  set.entities = std::move(kept);
  return set;
}

DependencySet DependencySet::merge(const DependencySet& a, const DependencySet& b) {
  CellReads cells;
  if (a.cells && b.cells) {
    std::vector<CellRead> both(a.cells->begin(), a.cells->end());
    both.insert(both.end(), b.cells->begin(), b.cells->end());
    cells = dedupe_cell_reads(both);
  } else {
    cells = a.cells ? a.cells : b.cells;
  }
  // Without entities, globals or versions in `b`, its generations and update window have nothing
  // to be checked against, so `a`'s stay as they are and only the cells are joined.
  if (b.entities->empty() && b.globals->empty() && b.versions->empty()) {
    DependencySet copy = a;
    copy.cells = std::move(cells);
    return copy;
  }
  DependencySet merged;
  if (a.versions->empty()) {
    merged.versions = b.versions;
  } else {
    std::vector<VersionRead> versions(a.versions->begin(), a.versions->end());
    // `a`'s reads go first, so its version is the one kept for a cell that both sets read.
    versions.insert(versions.end(), b.versions->begin(), b.versions->end());
    merged.versions = first_reads_of_cells(versions);
  }
  merged.entities = union_entities(a.entities, b.entities);
  merged.globals = union_globals(a.globals, b.globals);
  merged.cells = std::move(cells);
  // With generations 5 and 9, a change stamped 7 must still count for the set built from 5; the
  // larger number would hide it.
  merged.global_generation = std::min(a.global_generation, b.global_generation);
  merged.entity_generation = std::min(a.entity_generation, b.entity_generation);
  // The span widens to cover both sets and the excluded windows are put together. Windows 5 to 8
  // and 10 to 12 give the bound 5 and the snapshot 12, and update 9 lies in neither window.
  merged.updates.epoch_bound = std::min(a.updates.epoch_bound, b.updates.epoch_bound);
  merged.updates.epoch_snapshot = std::max(a.updates.epoch_snapshot, b.updates.epoch_snapshot);
  merged.updates.excluded = a.updates.excluded;
  merged.updates.excluded.insert(merged.updates.excluded.end(), b.updates.excluded.begin(), b.updates.excluded.end());
  return merged;
}

namespace dependency_scope {

// The positions returned belong to this scope and must be passed to its own close. The new frame
// collects the ranges of scopes nested in it and of sets merged while it is innermost.
ReadPositions open(App& app) {
  Tracker& state = tracker();
  state.reader_stack.emplace_back();
  state.tracking_app = &app;
  ChangeTracking& tracking = app.entities().change_tracking();
  tracking.scope_start = tracking.read_log.borrow()->size();
  ++tracking.tracking_depth;
  LogLengths lengths = log_lengths(app);
  CellReadLog::current().open();
  return {lengths.entities,
          lengths.globals,
          lengths.versions,
          lengths.cells,
          app.global_change_counter(),
          tracking.change_counter,
          tracking.tracked_change_counter};
}

std::pair<DependencySet, DependencySet> close(App& app, const ReadPositions& positions) {
  Tracker& state = tracker();
  std::vector<ChildReadRanges> children;
  if (!state.reader_stack.empty()) {
    // The frame is popped first, so that the back of the stack is the enclosing scope when this
    // scope's range is added to it below.
    children = std::move(state.reader_stack.back());
    state.reader_stack.pop_back();
  }
  LogLengths ends = log_lengths(app);
  // Positions beyond the log's end cannot belong to the present logs, for instance when they were
  // taken before an outermost close emptied them.
  if (positions.entities > ends.entities) range_out_of_log(positions.entities, ends.entities);
  CellReadLog& cell_log = CellReadLog::current();
  CollectedCellReads cells;
  if (positions.cells < ends.cells)
    cells = collect_cell_reads(cell_log, {positions.cells, ends.cells}, cell_children(children));
  cell_log.close();
  // Both sets copy from the logs, so they must be built before the clearing below.
  DependencySet all = build_set(app, positions, ends, children, false);
  DependencySet own = build_set(app, positions, ends, children, true);
  all.cells = std::move(cells.all);
  own.cells = std::move(cells.own);
  ChangeTracking& tracking = app.entities().change_tracking();
  // Checked before the decrement, so an unmatched close stops the program instead of taking the
  // depth below zero.
  if (tracking.tracking_depth == 0) base::fatal("a dependency scope was closed that was never opened");
  --tracking.tracking_depth;
  // Emptying waits for the outermost close, because enclosing scopes hold positions into these
  // logs.
  if (tracking.tracking_depth == 0) {
    tracking.read_log.borrow_mut()->clear();
    tracking.scope_start = 0;
    app.global_reads().borrow_mut()->clear();
    tracking.version_reads.borrow_mut()->clear();
    state.tracking_app = nullptr;
  } else {
    tracking.scope_start = tracking.read_log.borrow()->size();
  }
  if (!state.reader_stack.empty()) {
    // If the outer scope logs 2 entities, this one 3 and the outer one 1 more, the range is [2,
    // 5): the outer scope's full set covers [0, 6), its own only [0, 2) and [5, 6).
    state.reader_stack.back().push_back({{positions.entities, ends.entities},
                                         {positions.globals, ends.globals},
                                         {positions.versions, ends.versions},
                                         {positions.cells, ends.cells}});
  }
  return {std::move(all), std::move(own)};
}

DependencySet collect_since(App& app, const ReadPositions& positions) {
  Tracker& state = tracker();
  LogLengths ends = log_lengths(app);
  const RenderReadsMark& mark = state.mark;
  CellReadLog& cell_log = CellReadLog::current();
  // A mark counts only if it was set in this epoch of the cell log and lies within this scope's
  // cells: with cells from 4 to 10, a mark at 7 ends the range there, and one at 3 is ignored.
  if (mark.set && mark.cell_epoch == cell_log.epoch() && mark.cells >= positions.cells && mark.cells <= ends.cells) {
    auto clamp = [](uint64_t value, uint64_t low, uint64_t high) {
      // std::clamp is undefined when the lower bound is above the upper one, so that case stops
      // the program first.
      if (high < low) base::fatal(fmt::format("assertion failed: min <= max ({} > {})", low, high));
      return std::clamp(value, low, high);
    };
    ends = {clamp(mark.entities, positions.entities, ends.entities),
            clamp(mark.globals, positions.globals, ends.globals),
            clamp(mark.versions, positions.versions, ends.versions), mark.cells};
  }
  // A view into the innermost frame, not a copy: nothing may add to that frame while the view is
  // in use.
  std::span<const ChildReadRanges> children;
  if (!state.reader_stack.empty()) children = state.reader_stack.back();
  DependencySet set = build_set(app, positions, ends, children, true);
  if (positions.cells < ends.cells) {
    set.cells = collect_cell_reads(cell_log, {positions.cells, ends.cells}, cell_children(children)).own;
  }
  return set;
}

std::pair<uint64_t, uint64_t> merge_into_current(App& app, const DependencySet& set) {
  ChangeTracking& tracking = app.entities().change_tracking();
  LogLengths before = log_lengths(app);
  // scope_start is put at the log's end before the stored reads are recorded, and moved past them
  // afterwards.
  tracking.scope_start = before.entities;
  app.entities().record_reads(*set.entities);
  tracking.scope_start = tracking.read_log.borrow()->size();
  // With no scope open, the entities have still gone through record_reads, but globals, versions
  // and cells are not logged and no range is noted.
  if (!tracking.tracking()) return {0, 0};
  {
    // The block ends both mutable borrows before log_lengths borrows the same logs again.
    auto globals = app.global_reads().borrow_mut();
    globals->insert(globals->end(), set.globals->begin(), set.globals->end());
    auto versions = tracking.version_reads.borrow_mut();
    versions->insert(versions->end(), set.versions->begin(), set.versions->end());
  }
  auto [cells_before, cells_after] = CellReadLog::current().append(set.cells);
  LogLengths after = log_lengths(app);
  Tracker& state = tracker();
  if (!state.reader_stack.empty()) {
    // Noted like a nested scope, so the merged reads are among all the reads of the innermost
    // scope but not among its own.
    state.reader_stack.back().push_back({{before.entities, after.entities},
                                         {before.globals, after.globals},
                                         {before.versions, after.versions},
                                         {cells_before, cells_after}});
  }
  return {cells_before, cells_after};
}

std::optional<std::array<uint64_t, 3>> current_positions() {
  // Set by open and cleared by the outermost close, so the answer is none whenever no scope is
  // open on this thread.
  App* app = tracker().tracking_app;
  if (app == nullptr) return std::nullopt;
  LogLengths lengths = log_lengths(*app);
  return std::array<uint64_t, 3>{lengths.entities, lengths.globals, lengths.versions};
}

void mark_render_end() {
  Tracker& state = tracker();
  if (state.tracking_app == nullptr) {
    // Outside tracking there is nothing to mark, and an earlier mark is dropped so that a later
    // collect_since cannot use it.
    state.mark.set = false;
    return;
  }
  CellReadLog& cells = CellReadLog::current();
  LogLengths lengths = log_lengths(*state.tracking_app);
  // The values follow the order of RenderReadsMark, where the cells come before the entities,
  // unlike in LogLengths.
  state.mark = {
      true, cells.depth() > 0 ? cells.epoch() : 0, cells.size(), lengths.entities, lengths.globals, lengths.versions};
}

}  // namespace dependency_scope

bool globals_or_versions_changed(App& app, const DependencySet& set) {
  const auto& stamps = app.global_change_log();
  if (!set.globals->empty() && !stamps.empty()) {
    for (TypeId key : *set.globals) {
      auto found = stamps.find(key);
      // The comparison is strict: for a set of generation 12, a stamp of 12 is already included
      // and 13 makes it stale. A key without a stamp counts as unchanged.
      if (found != stamps.end() && found->second > set.global_generation) return true;
    }
  }
  // A version that differs in either direction counts as a change.
  return std::any_of(set.versions->begin(), set.versions->end(),
                     [](const VersionRead& read) { return read.cell->version != read.version; });
}

// Any one of the three checks is enough, and they stop at the first that finds a change. Entities
// are checked twice: against the generation, and against the update window without its excluded
// parts.
bool is_stale(App& app, const DependencySet& set, bool include_leases) {
  DependencyIndex index(app.entities().change_tracking());
  return index.any_changed_since(*set.entities, set.entity_generation, include_leases) ||
         index.any_render_update_since(*set.entities, set.updates) || globals_or_versions_changed(app, set);
}

// Leaves out the check of the update window and passes false for leases, so only changes past the
// generations and differing versions count.
bool is_stale_ignoring_updates(App& app, const DependencySet& set) {
  DependencyIndex index(app.entities().change_tracking());
  return index.any_changed_since(*set.entities, set.entity_generation, false) || globals_or_versions_changed(app, set);
}

}  // namespace brix
