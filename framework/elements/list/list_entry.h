#pragma once

#include <cstdint>
#include <optional>
#include <variant>

#include "framework/focus/focus_map.h"
#include "framework/geometry/geometry.h"
#include "lib/sum_tree/sum_tree.h"

namespace brix {

// What a run of list entries sums to.
struct ListEntrySummary {
  uint64_t count = 0;
  uint64_t measured_count = 0;
  uint64_t unmeasured_count = 0;
  // Measured heights and hints; an entry without either counts nothing.
  float height = 0;
  bool has_focus_handles = false;
  bool has_unhinted = false;

  ListEntrySummary& operator+=(const ListEntrySummary& other) {
    count += other.count;
    measured_count += other.measured_count;
    unmeasured_count += other.unmeasured_count;
    height += other.height;
    has_focus_handles = has_focus_handles || other.has_focus_handles;
    has_unhinted = has_unhinted || other.has_unhinted;
    return *this;
  }
};

// One item of a list: its size once laid out, or the last size known for it.
struct ListEntry {
  using Summary = ListEntrySummary;
  struct Measured {
    Size<Pixels> size;
  };
  // Never laid out, or its size went stale; the hint stands in until it is laid out again.
  struct Unmeasured {
    std::optional<Size<Pixels>> size_hint;
  };

  std::variant<Measured, Unmeasured> kind = Unmeasured{};
  std::optional<FocusHandle> focus_handle;

  static ListEntry measured(Size<Pixels> size, std::optional<FocusHandle> focus = std::nullopt) {
    return {Measured{size}, std::move(focus)};
  }
  static ListEntry unmeasured(std::optional<Size<Pixels>> hint, std::optional<FocusHandle> focus = std::nullopt) {
    return {Unmeasured{hint}, std::move(focus)};
  }

  bool is_measured() const { return std::holds_alternative<Measured>(kind); }
  // The measured size, else the hint.
  std::optional<Size<Pixels>> known_size() const {
    if (const auto* m = std::get_if<Measured>(&kind)) return m->size;
    return std::get<Unmeasured>(kind).size_hint;
  }
  // The same kind and size, and the same focus handle (or none).
  bool same_as(const ListEntry& other) const {
    bool same_kind = is_measured() == other.is_measured() && known_size() == other.known_size();
    bool same_focus = focus_handle.has_value() == other.focus_handle.has_value() &&
                      (!focus_handle || focus_handle->id() == other.focus_handle->id());
    return same_kind && same_focus;
  }
  ListEntrySummary summary() const {
    std::optional<Size<Pixels>> size = known_size();
    bool measured = is_measured();
    return {1,
            measured ? 1u : 0u,
            measured ? 0u : 1u,
            size ? size->height.value : 0.0f,
            focus_handle.has_value(),
            !measured && !size};
  }
};

using ListEntries = sum_tree::SumTree<ListEntry>;

// The two dimensions a list seeks its entries by.
inline uint64_t entry_count_of(const ListEntrySummary& s) { return s.count; }
inline float entry_height_of(const ListEntrySummary& s) { return s.height; }

// An item and how far past its top the position lies (negative, or beyond the item's height,
// for a while); an index equal to the item count is the place after the last item.
struct ListPosition {
  uint64_t item_index = 0;
  float item_offset = 0;
  friend bool operator==(const ListPosition&, const ListPosition&) = default;
};

enum class ListGravity : uint8_t { Top = 0, Bottom = 1 };

// How the offset of the scroll-top item is restored when that item is measured again.
enum class ScrollAnchorKind : uint8_t {
  Pixel = 0,     // the value is an offset in pixels
  Fraction = 1,  // the value is a fraction of the item's height
  None = 2,
};
struct ScrollAnchor {
  ScrollAnchorKind kind = ScrollAnchorKind::None;
  float value = 0;
};

// What a list's scroll listener hears of a wheel scroll.
struct ListScrolled {
  uint64_t visible_start = 0;
  uint64_t visible_end = 0;  // exclusive
  uint64_t count = 0;
  bool is_scrolled = false;
  bool is_following = false;
};

}  // namespace brix
