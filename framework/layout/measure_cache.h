#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/borrow_cell.h"
#include "base/unique_function.h"
#include "framework/geometry/geometry.h"
#include "framework/support/inline_vector.h"
#include "lib/flexbox/geometry.h"

namespace brix {

class App;
class Window;

using AvailableSpace = flexbox::AvailableSpace;
using LayoutId = flexbox::NodeId;

// What a measure function is asked, in logical pixels: the sizes already fixed and the room
// on each axis. The window and App are those of the pass (absent outside a window's draw).
struct MeasureInput {
  Size<std::optional<float>> known;
  Size<AvailableSpace> available;
  Window* window = nullptr;
  App* app = nullptr;
};

// Measures a leaf's content in logical pixels. It may be called any number of times in a
// pass and must not call back into the layout engine.
using MeasureFn = base::UniqueFunction<Size<float>(const MeasureInput& input)>;

// One measurement of a leaf.
struct MeasureEntry {
  Size<std::optional<float>> known;
  Size<AvailableSpace> available;
  float width = 0;
  float height = 0;

  // Same known sizes and available space; floats compare by value, so a NaN never matches.
  bool same_key(const MeasureEntry& other) const;
};

// Every measurement of a leaf, most recent last, carried from frame to frame so that a leaf
// whose measure function still gives the same answers is not laid out again. Holds at most
// 16 entries: a 17th distinct request gives up for good.
class MeasureCache {
 public:
  static constexpr size_t kMaxEntries = 16;

  void record(const MeasureEntry& entry);
  // As new: no entries, and not given up.
  void start_over();
  bool holds_measurements() const;
  bool gave_up() const { return state_.borrow()->gave_up; }
  std::vector<MeasureEntry> entries() const {
    auto state = state_.borrow();
    return {state->entries.begin(), state->entries.end()};
  }
  // Copies the entries without allocating; returns how many there are.
  size_t copy_entries(std::array<MeasureEntry, kMaxEntries>& out) const;

 private:
  struct State {
    // A leaf is measured a few times a frame: those entries need no allocation.
    InlineVector<MeasureEntry, 4> entries;
    bool gave_up = false;
  };
  base::BorrowCell<State> state_;
};

// The content-size measure of a leaf whose content has a known width and height (a list's
// widest item and total height): the width is the known width, else a definite available
// width, else the content's; the height is the content's, lowered to a smaller definite
// available height.
MeasureFn content_size_measure(float width, float height);

}  // namespace brix
