/*
 * Reduces a run of scene operations to a content hash and the tiles it covers, and copies runs
 * moved by an offset. The signature takes one pass over the run, feeding a tag per visible
 * operation while it gathers the painted area, and then gives every tile of that area the finished
 * hash. The item hash joins both halves: it copies the run back to its own origin and signs the
 * copy.
 */
#include "framework/fast/layers/layer_content.h"

#include "framework/fast/layers/layer_primitive.h"
#include "framework/fast/layers/layer_tile_grid.h"
#include "framework/fast/layers/primitive_hash.h"

namespace brix {

ContentSignature LayerContent::signature(std::span<const SceneOp> operations) {
  IdHasher hasher;
  ContentSignature signature;
  for (const SceneOp& op : operations) {
    if (const Primitive* primitive = as_primitive(op)) {
      SceneBounds extent = primitive_paint_bounds(*primitive);
      // A primitive that paints no area feeds nothing, not even its tag, so adding or removing one
      // leaves hash and extent unchanged.
      if (!has_area(extent)) continue;
      // The tags 0 to 4 keep the kinds of operation apart; without them a layer opening or closing
      // would leave no trace in the hash.
      hasher.write(0);
      hash_primitive_into(*primitive, extent, hasher);
      // The first visible primitive sets the extent outright, so the default bounds never enter
      // the union.
      signature.extent = signature.has_content ? union_bounds(signature.extent, extent) : extent;
      signature.has_content = true;
    } else if (std::holds_alternative<PushLayer>(op)) {
      hasher.write(1);
    } else if (std::holds_alternative<PopLayer>(op)) {
      hasher.write(2);
    } else {
      const RoundedClipOp& clip = std::get<RoundedClipOp>(op);
      if (clip.action == RoundedClipAction::Close) {
        // A closing feeds its tag alone: whatever bounds it carries do not count.
        hasher.write(4);
        continue;
      }
      hasher.write(3);
      hash_rounded_clip(clip.clip, hasher);
    }
  }
  if (!signature.has_content) return signature;
  uint64_t hash = hasher.finish();
  // An extent of (100, 100, 600, 10) reaches x 700, so it gives columns 0 and 1 of row 0: two
  // keys.
  TileRange range = tile_range(signature.extent);
  for (int64_t row = range.first_row; row <= range.last_row; ++row) {
    for (int64_t column = range.first_column; column <= range.last_column; ++column) {
      signature.tiles.push_back({static_cast<int32_t>(column), static_cast<int32_t>(row), hash});
    }
  }
  return signature;
}

SceneOp translated_operation(const SceneOp& op, Point<float> offset) {
  if (const Primitive* primitive = as_primitive(op)) return translate_primitive(*primitive, offset.x, offset.y);
  if (const PushLayer* push = std::get_if<PushLayer>(&op))
    return PushLayer{translated(push->bounds, offset.x, offset.y)};
  if (const RoundedClipOp* clip = std::get_if<RoundedClipOp>(&op)) {
    RoundedClipOp moved = *clip;
    // A closing keeps its bounds as they are, which the hash does not read.
    if (moved.action == RoundedClipAction::Open) moved.clip.bounds = translated(moved.clip.bounds, offset.x, offset.y);
    return moved;
  }
  return op;
}

std::vector<SceneOp> copy_translated_operations(std::span<const SceneOp> operations, Point<float> offset) {
  std::vector<SceneOp> moved;
  moved.reserve(operations.size());
  for (const SceneOp& op : operations) moved.push_back(translated_operation(op, offset));
  return moved;
}

uint64_t item_content_hash(std::span<const SceneOp> operations, Point<float> recorded_origin) {
  // A quad at y 40 in an item recorded at (0, 40) is hashed at y 0, just as if it had been
  // recorded at the origin.
  std::vector<SceneOp> local = copy_translated_operations(operations, {-recorded_origin.x, -recorded_origin.y});
  ContentSignature signature = LayerContent::signature(local);
  // The tiles all carry the same hash, so the first one speaks for the run.
  return signature.tiles.empty() ? 0 : signature.tiles.front().content_hash;
}

}  // namespace brix
