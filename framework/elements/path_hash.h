#pragma once

#include <cstdint>
#include <optional>

#include "framework/geometry/geometry.h"
#include "framework/support/inline_vector.h"

namespace brix {

class ElementId;

// The 64-bit identity of an element in the frame's tree, under which the layout engine
// recognises it from frame to frame. An element with an id keeps its hash wherever it
// stands among its siblings; unnamed elements are told apart by their order among the
// unnamed children of the same parent.
class PathHashStack {
 public:
  // Where the hashes of a tree start: a seed and the counter of unnamed roots.
  struct Seed {
    uint64_t seed = 0x9e3779b97f4a7c15;
    uint64_t root_child_counter = 0;
  };

  // Pushes the entry of the next element and answers its hash.
  uint64_t push(const std::optional<ElementId>& id);
  // Pushes an entry whose hash is given (a caller that computed it already, or a retained
  // view that starts its tree from its own hash).
  void push_hash(uint64_t hash);
  void pop();
  // The hash an element with this id would get if pushed now, without pushing it.
  uint64_t hash_with_id(const ElementId& id) const;

  // Prepaint makes each element the seed of the trees laid out while it prepaints; the
  // caller restores the seed it replaced.
  Seed replace_seed(Seed seed);
  // Every frame's trees start from the same seed, so that they hash alike.
  void start_frame() { seed_ = Seed{}; }
  // The hash of the element whose layout is being requested.
  std::optional<uint64_t> top() const {
    if (entries_.empty()) return std::nullopt;
    return entries_.back().hash;
  }
  bool empty() const { return entries_.empty(); }
  // The hash of the element enclosing the top one, when there is one.
  std::optional<uint64_t> enclosing() const {
    if (entries_.size() < 2) return std::nullopt;
    return entries_[entries_.size() - 2].hash;
  }
  const Seed& seed() const { return seed_; }

 private:
  struct Entry {
    uint64_t hash = 0;
    uint64_t child_counter = 0;
  };
  uint64_t parent_hash() const;

  InlineVector<Entry, 32> entries_;
  Seed seed_;
};

// An element offset snapped to whole device pixels per axis; an exact half goes toward zero.
Point<Pixels> snap_offset_to_device(Point<Pixels> offset, float scale_factor);

}  // namespace brix
