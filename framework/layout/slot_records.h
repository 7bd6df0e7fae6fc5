#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "lib/flexbox/geometry.h"

namespace brix {

// Per-node records kept in vectors indexed by a node's slot; a record names its node, so a
// record of an earlier node in the same slot is never taken for the current one.

// Kept out of line: a slot past the end is the rare case.
template <class Record>
[[gnu::noinline]] void grow_records(std::vector<Record>& records, size_t index) {
  records.resize(std::max<size_t>(index + 1, records.size() * 2));
}

// The node's slot, growing the vector with zeroed (never valid) records. It grows by at least
// its own length, so a tree built from nothing, whose nodes come with ever higher slots, grows
// it a few times rather than once for every node.
template <class Record>
inline Record& record_slot(std::vector<Record>& records, flexbox::NodeId node) {
  if (node.index >= records.size()) [[unlikely]]
    grow_records(records, node.index);
  return records[node.index];
}

// The node's record when it is of the current stamp.
template <class Record>
Record* valid_record(std::vector<Record>& records, flexbox::NodeId node, uint32_t stamp) {
  if (node.index >= records.size()) return nullptr;
  Record& record = records[node.index];
  return record.stamp == stamp && record.node == node ? &record : nullptr;
}

}  // namespace brix
