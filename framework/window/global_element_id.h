#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/support/dense_probe_map.h"
#include "framework/window/element_id.h"

namespace brix {

// An element's whole path from the root, interned per window so that an element seen in
// consecutive draws keeps one shared path, with the path's running hash.
struct GlobalElementId {
  std::shared_ptr<const std::vector<ElementId>> path;
  uint64_t hash = 0;

  size_t size() const { return path ? path->size() : 0; }
  friend bool operator==(const GlobalElementId& a, const GlobalElementId& b) {
    if (a.hash != b.hash) return false;
    if (a.path == b.path) return true;
    if (a.size() != b.size()) return false;
    return a.size() == 0 || *a.path == *b.path;
  }
};

// The element id path of the element being built: the ids, root first, and beside each the
// running hash of the path up to it, so that a path's hash is known without walking it.
class ElementIdStack {
 public:
  ElementIdStack();

  void push(ElementId id);
  // Nothing when empty.
  void pop();
  uint64_t top_hash() const { return hashes_.empty() ? 0 : hashes_.back(); }
  const std::vector<ElementId>& ids() const { return ids_; }
  bool empty() const { return ids_.empty(); }
  void clear() {
    ids_.clear();
    hashes_.clear();
  }

 private:
  std::vector<ElementId> ids_;
  std::vector<uint64_t> hashes_;
};

// Interns element paths: a path seen in this draw or the last one gets the same shared
// path again. An entry lives while its path is used in consecutive draws, so a steady tree
// interns without allocating.
class GlobalIdInterner {
 public:
  GlobalIdInterner();

  GlobalElementId intern(const ElementIdStack& stack);
  // At the end of a draw: paths this draw did not use are forgotten.
  void rotate();
  void clear() { entries_.clear(); }

 private:
  // Only an entry without a path tests false: that marks a free slot.
  struct Interned {
    GlobalElementId id;
    explicit operator bool() const { return id.path != nullptr; }
  };
  // Slots are chosen by the path's running hash spread by one more round.
  struct SlotHash {
    size_t operator()(const Interned& interned) const { return IdHasher::hash_word(interned.id.hash); }
  };
  struct SamePath {
    bool operator()(const Interned& a, const Interned& b) const { return a.id == b.id; }
    bool operator()(const Interned& interned, const ElementIdStack& stack) const;
  };

  // Per path, the draw that last used it; paths lie in the order they were first interned,
  // which a steady tree visits again every draw.
  DenseProbeMap<Interned, uint64_t, SlotHash, SamePath> entries_;
  uint64_t draw_ = 1;
};

}  // namespace brix
