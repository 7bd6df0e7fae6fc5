/*
 * Logs elements and group boundaries as they register, and derives from that log a sorted order
 * for keyboard navigation. Appending or clearing drops the sorted order, and the next navigation
 * in either direction rebuilds it. Sorted entries point back into the log by position, so an order
 * is valid only for the log it was built from.
 */
#include "framework/focus/tab_stop.h"

#include <algorithm>

namespace brix {

TabStopMap::TabStopMap() = default;
TabStopMap::TabStopMap(TabStopMap&&) noexcept = default;
TabStopMap& TabStopMap::operator=(TabStopMap&&) noexcept = default;
TabStopMap::~TabStopMap() = default;

void TabStopMap::append(Record record) {
  registrations_.push_back(std::move(record));
  order_.reset();
}

void TabStopMap::insert(const FocusHandle& handle) {
  // Copies the tab index and stop flag as they are now; later changes to the handle do not move
  // this record. The stored handle also keeps the focus slot counted until the record goes.
  append(ElementRecord{handle, handle.tab_index(), handle.tab_stop()});
}

void TabStopMap::begin_group(int64_t tab_index) { append(GroupBegin{tab_index}); }

void TabStopMap::end_group() { append(GroupEnd{}); }

void TabStopMap::append_records(const TabStopMap& source, size_t start, size_t end) {
  // `source` must be another map, since growing a vector can invalidate iterators into itself, and
  // the range must lie within its records. Group records are copied as they stand, so a begin
  // without its end also encloses what is appended next.
  registrations_.insert(registrations_.end(), source.registrations_.begin() + static_cast<ptrdiff_t>(start),
                        source.registrations_.begin() + static_cast<ptrdiff_t>(end));
  order_.reset();
}

void TabStopMap::clear() {
  registrations_.clear();
  order_.reset();
}

const TabStopMap::Order& TabStopMap::order() const {
  // Fills the cache from a const method without a lock, so two threads must not navigate one map
  // at the same time.
  if (order_) return *order_;
  std::vector<int64_t> groups;
  std::vector<Entry> entries;
  base::FxHashMap<FocusId, size_t> last_seq;
  for (size_t seq = 0; seq < registrations_.size(); ++seq) {
    const Record& record = registrations_[seq];
    if (const auto* group = std::get_if<GroupBegin>(&record)) {
      groups.push_back(group->tab_index);
    } else if (std::holds_alternative<GroupEnd>(record)) {
      if (!groups.empty()) groups.pop_back();
    } else {
      const auto& element = std::get<ElementRecord>(record);
      // An element with index 2 inside group 4 inside group 1 gets the key [1, 4, 2].
      std::vector<int64_t> key = groups;
      key.push_back(element.tab_index);
      // Overwritten by each later registration, so it ends up holding the last position for the
      // id.
      last_seq[element.handle.id()] = seq;
      entries.push_back(Entry{std::move(key), seq, element.tab_stop});
    }
  }
  // The last registration of a focus handle wins.
  std::erase_if(entries, [&](const Entry& entry) {
    return last_seq.at(std::get<ElementRecord>(registrations_[entry.seq]).handle.id()) != entry.seq;
  });
  // Keys compare element by element, a prefix first; `seq` makes the order total.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.key != b.key) return std::lexicographical_compare(a.key.begin(), a.key.end(), b.key.begin(), b.key.end());
    return a.seq < b.seq;
  });
  Order built;
  // Elements that are not stops get a position too, so navigation can start from them.
  for (size_t i = 0; i < entries.size(); ++i) {
    built.position_by_focus[std::get<ElementRecord>(registrations_[entries[i].seq]).handle.id()] = i;
  }
  built.sorted = std::move(entries);
  order_ = std::move(built);
  return *order_;
}

std::optional<FocusHandle> TabStopMap::handle_at(const Entry& entry) const {
  return std::get<ElementRecord>(registrations_[entry.seq]).handle;
}

std::optional<FocusHandle> TabStopMap::next(std::optional<FocusId> current) const {
  const Order& o = order();
  size_t start = 0;
  if (current) {
    // A focus missing from the map leaves `start` at 0, as if there were none.
    if (auto found = o.position_by_focus.find(*current); found != o.position_by_focus.end()) start = found->second + 1;
  }
  for (size_t i = start; i < o.sorted.size(); ++i) {
    if (o.sorted[i].tab_stop) return handle_at(o.sorted[i]);
  }
  // Wraps around over the whole list, current element included, so a lone stop is its own
  // successor.
  for (const Entry& entry : o.sorted) {
    if (entry.tab_stop) return handle_at(entry);
  }
  return std::nullopt;
}

std::optional<FocusHandle> TabStopMap::prev(std::optional<FocusId> current) const {
  const Order& o = order();
  size_t end = o.sorted.size();
  if (current) {
    if (auto found = o.position_by_focus.find(*current); found != o.position_by_focus.end()) end = found->second;
  }
  // The test comes before the decrement, so the unsigned index cannot wrap: from position 2 it
  // visits 1 and 0, and from 0 it goes straight to the second loop.
  for (size_t i = end; i-- > 0;) {
    if (o.sorted[i].tab_stop) return handle_at(o.sorted[i]);
  }
  for (size_t i = o.sorted.size(); i-- > 0;) {
    if (o.sorted[i].tab_stop) return handle_at(o.sorted[i]);
  }
  return std::nullopt;
}

}  // namespace brix
