#include "framework/path_winding/prepared_path.h"

#include <string_view>

#include "base/fx_hash.h"

namespace brix {
namespace {

template <class T>
std::string_view bytes_of(const std::vector<T>& records) {
  return {reinterpret_cast<const char*>(records.data()), records.size() * sizeof(T)};
}

}  // namespace

uint64_t PreparedPath::content_hash() const {
  if (!content_hashed_) {
    base::FxHasher hasher;
    hasher.add_word(tiles.size());
    hasher.add_bytes(bytes_of(tiles));
    hasher.add_word(curves.size());
    hasher.add_bytes(bytes_of(curves));
    hasher.add_bytes({reinterpret_cast<const char*>(&bounds), sizeof(bounds)});
    content_hash_ = hasher.finish();
    content_hashed_ = true;
  }
  return content_hash_;
}

Bounds<float> PreparedPath::paint_bounds() const {
  if (tiles.empty()) return bounds;
  constexpr float kMargin = 0.50390625f;
  return {{bounds.origin.x - kMargin, bounds.origin.y - kMargin},
          {bounds.size.width + 2 * kMargin, bounds.size.height + 2 * kMargin}};
}

void append_tiles(const std::vector<PathTile>& tiles, uint32_t paint_index, uint32_t curve_base,
                  std::vector<PathTile>& out) {
  for (PathTile tile : tiles) {
    tile.paint = paint_index;
    tile.curve_start += curve_base;
    out.push_back(tile);
  }
}

}  // namespace brix
