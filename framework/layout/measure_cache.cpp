/*
 * Keeps the sizes a leaf was measured at, keyed by the known sizes and available space of each
 * question, in the order they were last recorded. Recording a seventeenth distinct key empties the
 * cache and turns it off until start_over. A separate helper builds a measure function for content
 * of a fixed size.
 */
#include "framework/layout/measure_cache.h"

#include <algorithm>

namespace brix {

namespace {

bool same_known(const std::optional<float>& a, const std::optional<float>& b) {
  return a.has_value() == b.has_value() && (!a || *a == *b);
}

// The value counts only for definite space. NaN does not equal itself, so such a key is added anew
// each time.
bool same_available(const AvailableSpace& a, const AvailableSpace& b) {
  return a.kind == b.kind && (!a.is_definite() || a.value == b.value);
}

}  // namespace

bool MeasureEntry::same_key(const MeasureEntry& other) const {
  return same_known(known.width, other.known.width) && same_known(known.height, other.known.height) &&
         same_available(available.width, other.available.width) &&
         same_available(available.height, other.available.height);
}

void MeasureCache::record(const MeasureEntry& entry) {
  auto state = state_.borrow_mut();
  if (state->gave_up) return;
  auto& entries = state->entries;
  auto same = std::find_if(entries.begin(), entries.end(), [&](const MeasureEntry& e) { return e.same_key(entry); });
  if (same != entries.end()) {
    // The entry moves to the end, the later ones up by one.
    std::copy(same + 1, entries.end(), same);
    entries.back() = entry;
    return;
  }
  if (entries.size() == kMaxEntries) {
    state->gave_up = true;
    entries = {};
    return;
  }
  entries.push_back(entry);
}

void MeasureCache::start_over() {
  auto state = state_.borrow_mut();
  state->entries = {};
  state->gave_up = false;
}

// Writes only the first entries of `out`, as many as the returned count; the rest keep their old
// contents.
size_t MeasureCache::copy_entries(std::array<MeasureEntry, kMaxEntries>& out) const {
  auto state = state_.borrow();
  std::copy(state->entries.begin(), state->entries.end(), out.begin());
  return state->entries.size();
}

bool MeasureCache::holds_measurements() const {
  auto state = state_.borrow();
  return !state->gave_up && !state->entries.empty();
}

MeasureFn content_size_measure(float width, float height) {
  return [width, height](const MeasureInput& input) {
    float measured_width = width;
    if (input.known.width) {
      measured_width = *input.known.width;
    } else if (input.available.width.is_definite()) {
      measured_width = input.available.width.value;
    }
    float measured_height = height;
    // Height is capped but not stretched: 500 in room for 200 gives 200, in room for 900 stays
    // 500.
    if (input.available.height.is_definite() && input.available.height.value < height) {
      measured_height = input.available.height.value;
    }
    return Size<float>{measured_width, measured_height};
  };
}

}  // namespace brix
