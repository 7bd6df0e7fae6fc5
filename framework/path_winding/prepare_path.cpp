#include "framework/path_winding/prepare_path.h"

#include <bit>
#include <cmath>

#include "base/borrow_cell.h"
#include "base/fx_hash.h"
#include "framework/path_winding/generation_cache.h"
#include "framework/path_winding/path_winding.h"

namespace brix {

size_t WordsHash::operator()(const std::vector<uint32_t>& words) const {
  base::FxHasher hasher;
  hasher.add_word(words.size());
  hasher.add_bytes({reinterpret_cast<const char*>(words.data()), words.size() * sizeof(uint32_t)});
  return hasher.finish();
}

namespace path_winding {
namespace {

// A built path by identity: the address of its curve array, its fill rule and the scale.
struct IdentityKey {
  const void* curves;
  uint8_t fill;
  uint32_t scale_bits;
  friend bool operator==(const IdentityKey&, const IdentityKey&) = default;
};

struct IdentityHash {
  size_t operator()(const IdentityKey& key) const {
    base::FxHasher hasher;
    hasher.add_word(reinterpret_cast<uintptr_t>(key.curves));
    hasher.add_word((uint64_t{key.fill} << 32) | key.scale_bits);
    return hasher.finish();
  }
};

struct IdentityEntry {
  // Keeps the curve array alive, so that its address names no other path while the entry lives.
  std::shared_ptr<const std::vector<PathCurve>> curves;
  Rc<PreparedPath> prepared;
};

struct ContentEntry {
  Rc<PreparedPath> prepared;
  Point<float> origin;
};

using IdentityCache = GenerationCache<IdentityKey, IdentityEntry, IdentityHash>;
using ContentCache = GenerationCache<std::vector<uint32_t>, ContentEntry, WordsHash>;

base::BorrowCell<IdentityCache>& identity_cache() {
  thread_local base::BorrowCell<IdentityCache> cell;
  return cell;
}

base::BorrowCell<ContentCache>& content_cache() {
  thread_local base::BorrowCell<ContentCache> cell;
  return cell;
}

uint32_t bits(float v) { return std::bit_cast<uint32_t>(v); }

uint64_t geometry_cost(const PreparedPath& prepared) {
  return 56 * prepared.tiles.size() + 40 * prepared.curves.size();
}

// The path's curves relative to its first point, with the subpixel phase of that point at the
// scale: equal keys mean equal geometry up to a whole-pixel move.
std::vector<uint32_t> content_key(const VectorPath& path, float scale, Point<float> first) {
  float sx = scale * first.x;
  float sy = scale * first.y;
  auto phase = [](float v) { return static_cast<int32_t>(std::round(256 * (v - std::floor(v)))); };
  std::vector<uint32_t> key;
  key.reserve(4 + 9 * path.curves->size());
  key.push_back(static_cast<uint32_t>(phase(sx)));
  key.push_back(static_cast<uint32_t>(phase(sy)));
  key.push_back(path.fill);
  key.push_back(bits(scale));
  for (const PathCurve& c : *path.curves) {
    for (float v : {c.p0.x - first.x, c.p0.y - first.y, c.p1.x - first.x, c.p1.y - first.y, c.a.x, c.a.y, c.b.x,
                    c.b.y, c.sign}) {
      key.push_back(bits(v));
    }
  }
  return key;
}

Rc<PreparedPath> prepare_by_content(const VectorPath& path, float scale) {
  if (path.curve_count() == 0) return make_rc<PreparedPath>(compute_path_winding(path, scale));
  Point<float> first = path.curves->front().p0;
  Point<float> origin{std::floor(scale * first.x), std::floor(scale * first.y)};
  if (!(std::fabs(origin.x) < 65536 && std::fabs(origin.y) < 65536)) {
    return make_rc<PreparedPath>(compute_path_winding(path, scale));
  }
  std::vector<uint32_t> key = content_key(path, scale, first);
  auto cache = content_cache().borrow_mut();
  if (std::optional<ContentEntry> hit = cache->get(key)) {
    return make_rc<PreparedPath>(PathWinding::translate_points(*hit->prepared, origin.x - hit->origin.x,
                                                               origin.y - hit->origin.y));
  }
  Rc<PreparedPath> prepared = make_rc<PreparedPath>(compute_path_winding(path, scale));
  uint64_t cost = geometry_cost(*prepared) + 4 * key.size();
  cache->insert(std::move(key), {prepared, origin}, cost);
  return prepared;
}

}  // namespace

Rc<PreparedPath> prepare_path(const VectorPath& path, float scale) {
  IdentityKey key{path.curves.get(), path.fill, bits(scale)};
  {
    auto cache = identity_cache().borrow_mut();
    if (std::optional<IdentityEntry> hit = cache->get(key)) return hit->prepared;
  }
  Rc<PreparedPath> prepared = prepare_by_content(path, scale);
  identity_cache().borrow_mut()->insert(key, {path.curves, prepared}, geometry_cost(*prepared));
  return prepared;
}

}  // namespace path_winding
}  // namespace brix
