/*
 * Reduces a list of drawing operations to one hash per tile, so that two builds can be compared
 * tile by tile. TileStates keeps a running hasher for each tile of the content rectangle;
 * build_tile_hashes walks the operations once, in order, and feeds each to the tiles it concerns,
 * in coordinates relative to the tile. finish() then turns the hashers into a map, and
 * changed_tiles compares such a map with an earlier one.
 */
#include "framework/fast/layers/tile_content_hash.h"

#include <algorithm>

#include "framework/fast/layers/layer_primitive.h"
#include "framework/fast/layers/primitive_hash.h"

namespace brix {
namespace {

// The running hash of every tile of the content rectangle, kept densely row by row.
class TileStates {
 public:
  explicit TileStates(const SceneBounds& content) {
    // After either early return states_ stays empty. The other methods test that and not range_,
    // whose initial value need not describe an empty range.
    if (!has_area(content)) return;
    range_ = tile_range(content);
    if (range_.empty()) return;
    columns_ = range_.last_column - range_.first_column + 1;
    states_.resize(static_cast<size_t>(columns_ * (range_.last_row - range_.first_row + 1)));
  }

  // Calls `feed(hasher, tile origin)` for every held tile that `area`'s tile range reaches.
  template <class Feed>
  void feed_tiles_of(const SceneBounds& area, Feed&& feed) {
    // Clipping to the held range keeps index() in bounds. An area from x 2000 to 2020 reaches
    // column 3; with columns 0 to 1 held, the clipped range runs from 3 to 1 and nothing is fed.
    TileRange reach = tile_range(area);
    feed_range({std::max(reach.first_column, range_.first_column), std::min(reach.last_column, range_.last_column),
                std::max(reach.first_row, range_.first_row), std::min(reach.last_row, range_.last_row)},
               feed);
  }

  template <class Feed>
  void feed_every_tile(Feed&& feed) {
    feed_range(range_, feed);
  }

  TileHashes finish() const {
    TileHashes hashes;
    for (int64_t row = range_.first_row; row <= range_.last_row && !states_.empty(); ++row) {
      for (int64_t column = range_.first_column; column <= range_.last_column; ++column) {
        hashes.emplace(TileCoord{static_cast<int32_t>(column), static_cast<int32_t>(row)},
                       states_[index(column, row)].finish());
      }
    }
    return hashes;
  }

 private:
  size_t index(int64_t column, int64_t row) const {
    // Row-major position from the first held tile: with columns -1 to 1 and rows 0 to 1, tile (0,
    // 1) is at 1 * 3 + 1 = 4.
    return static_cast<size_t>((row - range_.first_row) * columns_ + (column - range_.first_column));
  }
  template <class Feed>
  void feed_range(const TileRange& range, Feed& feed) {
    if (states_.empty()) return;
    for (int64_t row = range.first_row; row <= range.last_row; ++row) {
      for (int64_t column = range.first_column; column <= range.last_column; ++column) {
        feed(states_[index(column, row)], tile_origin(column, row));
      }
    }
  }
  static Point<float> tile_origin(int64_t column, int64_t row) {
    return {static_cast<float>(column) * kLayerTileSize, static_cast<float>(row) * kLayerTileSize};
  }
  TileRange range_{};
  int64_t columns_ = 0;
  std::vector<IdHasher> states_;
};

// Written ahead of an operation's data, so that operations of different kinds do not feed a tile
// the same sequence. The values must stay distinct.
constexpr uint64_t kPrimitiveMarker = 0;
constexpr uint64_t kLayerOpenMarker = 1;
constexpr uint64_t kLayerCloseMarker = 2;
constexpr uint64_t kRoundedClipOpenMarker = 3;
constexpr uint64_t kRoundedClipCloseMarker = 4;
constexpr uint64_t kEmptyBoundsMarker = 5;

const SceneBounds kTileArea{{0, 0}, {kLayerTileSize, kLayerTileSize}};

}  // namespace

TileHashes build_tile_hashes(std::span<const SceneOp> operations, const SceneBounds& content) {
  TileStates tiles(content);
  std::vector<SceneBounds> open_layers;
  for (const SceneOp& op : operations) {
    if (const Primitive* primitive = as_primitive(op)) {
      SceneBounds extent = primitive_paint_bounds(*primitive);
      if (!has_area(extent)) continue;
      tiles.feed_tiles_of(extent, [&](IdHasher& hasher, Point<float> tile) {
        hasher.write(kPrimitiveMarker);
        // Moving the primitive by minus the tile's origin makes equal pictures hash equally: a
        // quad at x 522 is hashed at x 10 in column 1.
        hash_primitive_into(translate_primitive(*primitive, -tile.x, -tile.y), kTileArea, hasher);
      });
    } else if (const PushLayer* push = std::get_if<PushLayer>(&op)) {
      // Pushed even when the bounds have no area, so that the matching PopLayer takes this entry
      // and not that of an outer layer.
      open_layers.push_back(push->bounds);
      if (!has_area(push->bounds)) continue;
      tiles.feed_tiles_of(push->bounds, [&](IdHasher& hasher, Point<float> tile) {
        hasher.write(kLayerOpenMarker);
        // Only the part inside the tile counts. A layer of 100 by 600 at the origin is 100 by 512
        // in tile (0, 0) and 100 by 88 in tile (0, 1).
        SceneBounds seen = clip_to(translated(push->bounds, -tile.x, -tile.y), kTileArea);
        if (has_area(seen)) {
          hash_bounds(seen, hasher);
        } else {
          hasher.write(kEmptyBoundsMarker);
        }
      });
    } else if (std::holds_alternative<PopLayer>(op)) {
      if (open_layers.empty()) continue;
      SceneBounds closed = open_layers.back();
      open_layers.pop_back();
      if (!has_area(closed)) continue;
      tiles.feed_tiles_of(closed, [](IdHasher& hasher, Point<float>) { hasher.write(kLayerCloseMarker); });
    } else {
      // A clip's corners change what every tile under its content shows, wherever the
      // content lies, so every tile hears of it.
      const RoundedClipOp& clip = std::get<RoundedClipOp>(op);
      tiles.feed_every_tile([&](IdHasher& hasher, Point<float> tile) {
        if (clip.action == RoundedClipAction::Close) {
          hasher.write(kRoundedClipCloseMarker);
          return;
        }
        RoundedClip moved = clip.clip;
        // The bounds are moved but not clipped to the tile, so a change anywhere in them alters
        // the hash of every held tile.
        moved.bounds = translated(moved.bounds, -tile.x, -tile.y);
        hasher.write(kRoundedClipOpenMarker);
        hash_rounded_clip(moved, hasher);
      });
    }
  }
  return tiles.finish();
}

std::vector<TileCoord> all_tiles(const TileHashes& tiles) {
  std::vector<TileCoord> coords;
  coords.reserve(tiles.size());
  for (const auto& [coord, hash] : tiles) coords.push_back(coord);
  return coords;
}

std::vector<TileCoord> changed_tiles(const TileHashes& before, const TileHashes& now) {
  std::vector<TileCoord> changed;
  for (const auto& [coord, hash] : now) {
    // The result takes its order from iterating `now`, so it depends on TileHashes being sorted.
    auto old = before.find(coord);
    if (old == before.end() || old->second != hash) changed.push_back(coord);
  }
  return changed;
}

}  // namespace brix
