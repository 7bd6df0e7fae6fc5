/*
 * Turns a finished scene into lists that can be drawn batch by batch. BatchIterator keeps one
 * cursor per kind; each next() picks the kind whose next record has the lowest (order, kind) key
 * and extends the run until a record would reach the runner-up's key or, for sprites, change
 * texture. Nothing is sorted here, so each kind's records must already be in ascending order. The
 * iterator refers to the scene and its placements without owning them, so the scene must outlive
 * it and stay unchanged meanwhile. PathBatch separately joins the geometry of paths into shared
 * lists.
 */
#include "framework/scene/batches.h"

#include <algorithm>
#include <bit>

#include <fmt/format.h>

namespace brix {
namespace {

// Past the end this gives the value of kExhausted, so a used-up kind loses to every lower order
// without a special case.
template <class T>
uint32_t order_at(const std::vector<T>& records, size_t index) {
  return index < records.size() ? records[index].order : 0xFFFFFFFF;
}

// There is no range check: callers pass an index they have already compared with the size.
template <class T>
const AtlasTextureId& texture_at(const std::vector<T>& records, size_t index) {
  return records[index].tile.texture_id;
}

}  // namespace

BatchIterator::BatchIterator(const Scene& scene)
    : scene_(scene), placements_(scene.native_view_placements.get()) {}

uint32_t BatchIterator::next_order(size_t kind) const {
  size_t at = cursors_[kind];
  switch (static_cast<BatchKind>(kind)) {
    case BatchKind::Shadows: return order_at(scene_.shadows, at);
    case BatchKind::Quads: return order_at(scene_.quads, at);
    case BatchKind::Paths: return order_at(scene_.paths, at);
    case BatchKind::Underlines: return order_at(scene_.underlines, at);
    case BatchKind::MonochromeSprites: return order_at(scene_.monochrome_sprites, at);
    case BatchKind::SubpixelSprites: return order_at(scene_.subpixel_sprites, at);
    case BatchKind::PolychromeSprites: return order_at(scene_.polychrome_sprites, at);
    case BatchKind::Surfaces: return order_at(scene_.surfaces, at);
    // When placements exist, the cursor walks their shorter or reordered list of views instead of
    // the full one.
    case BatchKind::NativeViews:
      return order_at(placements_ ? placements_->views : scene_.native_views, at);
  }
  return kExhausted;
}

// The limit is the key of the runner-up kind. The record at the cursor is taken unchecked, since
// next() has already found it to be the lowest, so a run is never empty.
size_t BatchIterator::run_end(size_t kind, uint32_t limit_order, size_t limit_kind) const {
  // At equal order the lower kind draws first. With shadows waiting at order 2, a quad of order 2
  // is not below the limit, because Quads comes after Shadows in the enum; with the roles swapped,
  // the shadow is.
  auto below_limit = [&](uint32_t order) { return order < limit_order || (order == limit_order && kind < limit_kind); };
  auto run = [&](const auto& records) {
    size_t end = cursors_[kind] + 1;
    while (end < records.size() && below_limit(records[end].order)) ++end;
    return end;
  };
  // One draw samples one atlas texture, so the run also ends at the first sprite whose texture
  // differs from that of its first sprite, even within the same order.
  auto sprite_run = [&](const auto& records) {
    size_t start = cursors_[kind];
    size_t end = start + 1;
    while (end < records.size() && below_limit(records[end].order) &&
           texture_at(records, end) == texture_at(records, start)) {
      ++end;
    }
    return end;
  };
  switch (static_cast<BatchKind>(kind)) {
    case BatchKind::Shadows: return run(scene_.shadows);
    case BatchKind::Quads: return run(scene_.quads);
    case BatchKind::Paths: return run(scene_.paths);
    case BatchKind::Underlines: return run(scene_.underlines);
    case BatchKind::MonochromeSprites: return sprite_run(scene_.monochrome_sprites);
    case BatchKind::SubpixelSprites: return sprite_run(scene_.subpixel_sprites);
    case BatchKind::PolychromeSprites: return sprite_run(scene_.polychrome_sprites);
    case BatchKind::Surfaces: return run(scene_.surfaces);
    case BatchKind::NativeViews: return run(placements_ ? placements_->views : scene_.native_views);
  }
  return cursors_[kind] + 1;
}

std::optional<PrimitiveBatch> BatchIterator::next() {
  // The two lowest (order, kind) pairs: the batch's kind and the limit of its run.
  uint32_t first_order = kExhausted, second_order = kExhausted;
  size_t first_kind = kPrimitiveKinds, second_kind = kPrimitiveKinds;
  for (size_t kind = 0; kind < kPrimitiveKinds; ++kind) {
    uint32_t order = next_order(kind);
    // The strict comparison leaves ties with the lower kind. The second clause lets the first kind
    // seen take the place even at kExhausted, so first_kind is a valid index after the loop.
    if (order < first_order || (order == first_order && first_kind == kPrimitiveKinds)) {
      // The old leader becomes the runner-up, and must be copied before it is overwritten; losing
      // it would let a run pass records of that kind.
      second_order = first_order;
      second_kind = first_kind;
      first_order = order;
      first_kind = kind;
    } else if (order < second_order || (order == second_order && second_kind == kPrimitiveKinds)) {
      second_order = order;
      second_kind = kind;
    }
  }
  // Exhausted kinds carry the highest key; one is first only when all are.
  size_t start = cursors_[first_kind];
  bool exhausted = false;
  switch (static_cast<BatchKind>(first_kind)) {
    case BatchKind::Shadows: exhausted = start >= scene_.shadows.size(); break;
    case BatchKind::Quads: exhausted = start >= scene_.quads.size(); break;
    case BatchKind::Paths: exhausted = start >= scene_.paths.size(); break;
    case BatchKind::Underlines: exhausted = start >= scene_.underlines.size(); break;
    case BatchKind::MonochromeSprites: exhausted = start >= scene_.monochrome_sprites.size(); break;
    case BatchKind::SubpixelSprites: exhausted = start >= scene_.subpixel_sprites.size(); break;
    case BatchKind::PolychromeSprites: exhausted = start >= scene_.polychrome_sprites.size(); break;
    case BatchKind::Surfaces: exhausted = start >= scene_.surfaces.size(); break;
    case BatchKind::NativeViews:
      exhausted = start >= (placements_ ? placements_->views : scene_.native_views).size();
      break;
  }
  if (exhausted) return std::nullopt;

  PrimitiveBatch batch;
  batch.kind = static_cast<BatchKind>(first_kind);
  if (batch.kind == BatchKind::NativeViews && placements_) {
    // Each directly drawn view is its own batch, pointing into the full list.
    size_t placement = placements_->placements[start];
    // The cursor counts placements while the batch holds an index into the full list, so the two
    // must not be mixed. Placements {3, 0, 2} give the ranges 3..4, 0..1 and 2..3.
    cursors_[first_kind] = start + 1;
    batch.start = placement;
    batch.end = placement + 1;
    return batch;
  }
  // When the other kinds are used up the limit is kExhausted, so the run takes all remaining
  // records with lower orders, split only by texture.
  size_t end = run_end(first_kind, second_order, second_kind);
  switch (batch.kind) {
    case BatchKind::MonochromeSprites: batch.texture_id = texture_at(scene_.monochrome_sprites, start); break;
    case BatchKind::SubpixelSprites: batch.texture_id = texture_at(scene_.subpixel_sprites, start); break;
    case BatchKind::PolychromeSprites: batch.texture_id = texture_at(scene_.polychrome_sprites, start); break;
    default: break;
  }
  batch.start = start;
  batch.end = end;
  // The end is at least start + 1, so each batch moves its cursor forward and the iteration
  // terminates.
  cursors_[first_kind] = end;
  return batch;
}

std::string PrimitiveBatch::describe() const {
  // The subtraction is unsigned, so a reversed range such as 5..3 is shown as 0 instead of a huge
  // number.
  size_t count = end > start ? end - start : 0;
  switch (kind) {
    case BatchKind::Shadows: return fmt::format("shadows ({})", count);
    case BatchKind::Quads: return fmt::format("quads ({})", count);
    case BatchKind::Paths: return fmt::format("paths ({})", count);
    case BatchKind::Underlines: return fmt::format("underlines ({})", count);
    case BatchKind::MonochromeSprites:
      return fmt::format("monochrome sprites ({}) on atlas {}", count, texture_id.index);
    case BatchKind::SubpixelSprites: return fmt::format("subpixel sprites ({}) on atlas {}", count, texture_id.index);
    case BatchKind::PolychromeSprites:
      return fmt::format("polychrome sprites ({}) on atlas {}", count, texture_id.index);
    case BatchKind::Surfaces: return fmt::format("surfaces ({})", count);
    case BatchKind::NativeViews: return fmt::format("native views ({})", count);
  }
  return {};
}

void PathBatch::push(const Path& path) {
  // Both bases are read before anything is appended, as they are the positions where this path's
  // paint and curves will begin.
  uint32_t paint_index = static_cast<uint32_t>(paints.size());
  uint32_t curve_base = static_cast<uint32_t>(curves.size());
  paints.push_back(path.paint);
  // A path without geometry still adds its paint, so paint indices keep matching the order of the
  // pushes.
  if (!path.geometry) return;
  curves.insert(curves.end(), path.geometry->curves.begin(), path.geometry->curves.end());
  append_tiles(path.geometry->tiles, paint_index, curve_base, tiles);
}

float depth_step_for_count(size_t count) {
  if (count == 0) return 1.0f;
  // The cap keeps the divisor at 2^24 or below, where a float still holds every multiple of the
  // step from 0 to 1 exactly.
  uint64_t capped = std::min<uint64_t>(count, 16'777'215);
  // Adding one makes the power strictly greater than the count: 3 gives 4 and a step of 0.25,
  // while 4 gives 8 and a step of 0.125.
  uint64_t power = std::bit_ceil(capped + 1);
  return 1.0f / static_cast<float>(power);
}

}  // namespace brix
