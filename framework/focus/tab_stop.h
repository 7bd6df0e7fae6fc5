#pragma once

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "base/fx_hash.h"
#include "framework/focus/focus_map.h"

namespace brix {

// The elements of one frame that keyboard navigation visits, in the order they registered
// while the frame painted, inside the tab groups that enclose them. The visiting order is
// sorted only when someone navigates, and kept until the next registration.
class TabStopMap {
 public:
  TabStopMap();
  TabStopMap(TabStopMap&&) noexcept;
  TabStopMap& operator=(TabStopMap&&) noexcept;
  ~TabStopMap();

  // An element that can take focus; the handle carries its tab index and whether keyboard
  // navigation stops at it.
  void insert(const FocusHandle& handle);
  void begin_group(int64_t tab_index);
  void end_group();
  void clear();
  // How many records were appended since the map was cleared.
  size_t record_count() const { return registrations_.size(); }
  // Appends records [start, end) of another map (a frame's, reused by the next).
  void append_records(const TabStopMap& source, size_t start, size_t end);

  // The tab stop after the current focus, wrapping around; the first one without a focus
  // the map knows. None when no element is a tab stop.
  std::optional<FocusHandle> next(std::optional<FocusId> current) const;
  std::optional<FocusHandle> prev(std::optional<FocusId> current) const;

 private:
  struct ElementRecord {
    FocusHandle handle;
    int64_t tab_index;
    bool tab_stop;
  };
  struct GroupBegin {
    int64_t tab_index;
  };
  struct GroupEnd {};
  using Record = std::variant<ElementRecord, GroupBegin, GroupEnd>;

  struct Entry {
    // The enclosing groups' tab indices, then the element's.
    std::vector<int64_t> key;
    // The record's position in the log.
    size_t seq;
    bool tab_stop;
  };
  struct Order {
    std::vector<Entry> sorted;
    base::FxHashMap<FocusId, size_t> position_by_focus;
  };

  const Order& order() const;
  std::optional<FocusHandle> handle_at(const Entry& entry) const;
  void append(Record record);

  std::vector<Record> registrations_;
  // Built on the first navigation after a change. Building calls out to nothing, so it can
  // never run while the order is being read.
  mutable std::optional<Order> order_;
};

}  // namespace brix
