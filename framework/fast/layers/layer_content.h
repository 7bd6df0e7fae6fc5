#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "framework/geometry/geometry.h"
#include "framework/scene/op_list.h"

namespace brix {

// A tile of a run's content, with the content hash of the whole run.
struct TileKey {
  int32_t column = 0;
  int32_t row = 0;
  uint64_t content_hash = 0;
  friend bool operator==(const TileKey&, const TileKey&) = default;
};

// What a run of operations paints, to tell whether painted content changed.
struct ContentSignature {
  // One key per 512-pixel tile the visible content touches, rows ascending and columns
  // ascending within a row, all with the same hash.
  std::vector<TileKey> tiles;
  bool has_content = false;  // some primitive paints a non-empty area
  SceneBounds extent{};      // union of the primitives' paint bounds; only with has_content
};

struct LayerContent {
  static ContentSignature signature(std::span<const SceneOp> operations);
};

// The operation moved by `offset` (a layer or clip opening with it); a path gets moved
// geometry of its own.
SceneOp translated_operation(const SceneOp& op, Point<float> offset);

// Every operation copied and moved by `offset`.
std::vector<SceneOp> copy_translated_operations(std::span<const SceneOp> operations, Point<float> offset);

// The content hash of what a list item paints, in coordinates local to its recorded origin,
// so that an item that only moved hashes alike; 0 when it shows nothing. `operations` are
// the item's complete recorded operations (the full scene kept when its overlay was split
// off, else its paint chunk's scene).
uint64_t item_content_hash(std::span<const SceneOp> operations, Point<float> recorded_origin);

}  // namespace brix
