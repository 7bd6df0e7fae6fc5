#include "framework/scene/kind_sorts.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <variant>

#include "base/fx_hash.h"

namespace brix {
namespace {

constexpr size_t kInsertionSortLimit = 20;

template <class Key>
void sort_keys(std::vector<Key>& keys) {
  if (keys.size() <= kInsertionSortLimit) {
    for (size_t i = 1; i < keys.size(); ++i) {
      Key key = keys[i];
      size_t j = i;
      for (; j > 0 && key < keys[j - 1]; --j) keys[j] = keys[j - 1];
      keys[j] = key;
    }
  } else {
    std::sort(keys.begin(), keys.end());
  }
}

// Sorts sprite keys by (order, texture, tile), keeping equal keys in their order: a radix
// sort over the bytes of the three words, least significant first, which passes over bytes
// that are the same in every key. With the position in the low word the result is the
// comparison sort's.
void radix_sort_sprite_keys(std::vector<SpriteSortKey>& keys, SortScratch& scratch) {
  constexpr int kDigits = 12;
  auto digit = [](const SpriteSortKey& key, int d) -> uint32_t {
    uint64_t word = d < 4 ? key.low >> 32 : d < 8 ? key.high : key.high >> 32;
    return static_cast<uint32_t>(word >> (8 * (d % 4))) & 0xff;
  };
  std::vector<uint32_t>& counts = scratch.counters;
  counts.assign(kDigits * 256, 0);
  for (const SpriteSortKey& key : keys) {
    for (int d = 0; d < kDigits; ++d) ++counts[d * 256 + digit(key, d)];
  }
  std::vector<SpriteSortKey>& spare = scratch.sprite_keys_spare;
  spare.resize(keys.size());
  for (int d = 0; d < kDigits; ++d) {
    uint32_t* histogram = &counts[d * 256];
    if (histogram[digit(keys[0], d)] == keys.size()) continue;
    uint32_t next = 0;
    for (int bucket = 0; bucket < 256; ++bucket) next += std::exchange(histogram[bucket], next);
    for (const SpriteSortKey& key : keys) spare[histogram[digit(key, d)]++] = key;
    std::swap(keys, spare);
  }
}

// Where a kind keeps the positions of its last sort.
template <class T, size_t Kind = 0>
std::vector<uint32_t>& previous_positions(SortScratch& scratch) {
  if constexpr (std::is_same_v<T, std::variant_alternative_t<Kind, Primitive>>) {
    static_assert(Kind < std::extent_v<decltype(SortScratch::previous_positions)>);
    return scratch.previous_positions[Kind];
  } else {
    return previous_positions<T, Kind + 1>(scratch);
  }
}

// Builds the sorted vector in the spare, swaps it in, and keeps the positions it was
// gathered from for the next sort of the kind.
template <class T>
void move_sorted_into_place(std::vector<T>& records, std::vector<uint32_t>& positions, std::vector<T>& spare,
                            SortScratch& scratch) {
  spare.clear();
  gather_primitives(positions, records, spare);
  std::swap(records, spare);
  std::swap(positions, previous_positions<T>(scratch));
}

// Gathers the records into the spare at the positions of the kind's last sort and swaps
// them in, when there are as many records as then and they come out in key order (`key_of`
// gives a record's key above its position, which breaks ties). The sorted order is unique,
// so passing this check is the sort's own result. False, with nothing moved, otherwise.
template <class T, class KeyOf>
bool sort_as_before(std::vector<T>& records, SortScratch& scratch, std::vector<T>& spare, KeyOf key_of) {
  const std::vector<uint32_t>& positions = previous_positions<T>(scratch);
  if (positions.size() != records.size() || records.empty()) return false;
  spare.clear();
  spare.reserve(records.size());
  constexpr size_t kAhead = 8;
  auto previous = key_of(records[positions[0]]);
  spare.push_back(records[positions[0]]);
  for (size_t i = 1; i < positions.size(); ++i) {
    if (i + kAhead < positions.size()) __builtin_prefetch(&records[positions[i + kAhead]]);
    const T& record = records[positions[i]];
    auto key = key_of(record);
    if (key < previous || (key == previous && positions[i] < positions[i - 1])) {
      spare.clear();
      return false;
    }
    spare.push_back(record);
    previous = key;
  }
  std::swap(records, spare);
  return true;
}

}  // namespace

template <class T>
void gather_primitives(const std::vector<uint32_t>& positions, const std::vector<T>& source,
                       std::vector<T>& destination) {
  destination.reserve(destination.size() + positions.size());
  // Sorted positions jump about a vector too large for the caches: ask for the records a few
  // steps ahead, so that their loads overlap.
  constexpr size_t kAhead = 8;
  for (size_t i = 0; i < positions.size(); ++i) {
    if (i + kAhead < positions.size() && positions[i + kAhead] < source.size()) {
      __builtin_prefetch(&source[positions[i + kAhead]]);
    }
    destination.push_back(source.at(positions[i]));
  }
}

template <class T>
void sort_kind_by_order(std::vector<T>& records, SortScratch& scratch, std::vector<T>& spare) {
  size_t n = records.size();
  if (n < 2) return;
  uint32_t largest = records[0].order;
  bool ordered = true;
  for (size_t i = 1; i < n; ++i) {
    ordered = ordered && records[i - 1].order <= records[i].order;
    largest = std::max(largest, records[i].order);
  }
  if (ordered) {
    previous_positions<T>(scratch).clear();
    return;
  }
  if (sort_as_before(records, scratch, spare, [](const T& record) { return record.order; })) return;

  std::vector<uint32_t>& positions = scratch.positions;
  positions.resize(n);
  if (largest <= 4 * n) {
    std::vector<uint32_t>& counters = scratch.counters;
    counters.assign(size_t{largest} + 1, 0);
    for (const T& record : records) ++counters[record.order];
    uint32_t next = 0;
    for (uint32_t& counter : counters) next += std::exchange(counter, next);
    for (size_t i = 0; i < n; ++i) positions[counters[records[i].order]++] = static_cast<uint32_t>(i);
  } else {
    std::vector<uint64_t>& keys = scratch.keys;
    keys.resize(n);
    for (size_t i = 0; i < n; ++i) keys[i] = uint64_t{records[i].order} << 32 | i;
    sort_keys(keys);
    for (size_t i = 0; i < n; ++i) positions[i] = static_cast<uint32_t>(keys[i]);
  }
  move_sorted_into_place(records, positions, spare, scratch);
}

// The fields of a sprite key above its position, and their smallest and largest values.
struct SpriteKeyFields {
  uint32_t order, texture, tile;
  template <class T>
  static SpriteKeyFields of(const T& sprite) {
    return {sprite.order, sprite.tile.texture_id.index, sprite.tile.tile_id};
  }
  friend auto operator<=>(const SpriteKeyFields&, const SpriteKeyFields&) = default;
};

struct SpriteKeyRanges {
  SpriteKeyFields low, high;
  bool ascending = true;  // whether the keys already ascend (positions always do)
  // The number of distinct (order, texture, tile) combinations within the ranges, or
  // UINT64_MAX when that does not fit.
  uint64_t combinations() const {
    uint64_t orders = uint64_t{high.order} - low.order + 1;
    uint64_t textures = uint64_t{high.texture} - low.texture + 1;
    uint64_t tiles = uint64_t{high.tile} - low.tile + 1;
    if (orders > (uint64_t{1} << 32) / textures) return UINT64_MAX;
    uint64_t product = orders * textures;
    return product > (uint64_t{1} << 32) / tiles ? UINT64_MAX : product * tiles;
  }
};

template <class T>
SpriteKeyRanges scan_sprite_keys(const std::vector<T>& records) {
  SpriteKeyFields first = SpriteKeyFields::of(records[0]);
  SpriteKeyRanges ranges{first, first};
  SpriteKeyFields previous = first;
  for (size_t i = 1; i < records.size(); ++i) {
    SpriteKeyFields fields = SpriteKeyFields::of(records[i]);
    ranges.ascending = ranges.ascending && !(fields < previous);
    ranges.low = {std::min(ranges.low.order, fields.order), std::min(ranges.low.texture, fields.texture),
                  std::min(ranges.low.tile, fields.tile)};
    ranges.high = {std::max(ranges.high.order, fields.order), std::max(ranges.high.texture, fields.texture),
                   std::max(ranges.high.tile, fields.tile)};
    previous = fields;
  }
  return ranges;
}

// A stable counting sort over the (order, texture, tile) combinations: the order of the
// sprite keys, whose last word, the position, keeps equal combinations in place.
template <class T>
void counting_sort_sprites(const std::vector<T>& records, const SpriteKeyRanges& ranges, size_t combinations,
                           SortScratch& scratch) {
  const uint64_t textures = uint64_t{ranges.high.texture} - ranges.low.texture + 1;
  const uint64_t tiles = uint64_t{ranges.high.tile} - ranges.low.tile + 1;
  std::vector<uint64_t>& keys = scratch.keys;
  keys.resize(records.size());
  std::vector<uint32_t>& counters = scratch.counters;
  counters.assign(combinations, 0);
  for (size_t i = 0; i < records.size(); ++i) {
    SpriteKeyFields fields = SpriteKeyFields::of(records[i]);
    keys[i] = ((fields.order - ranges.low.order) * textures + (fields.texture - ranges.low.texture)) * tiles +
              (fields.tile - ranges.low.tile);
    ++counters[keys[i]];
  }
  uint32_t next = 0;
  for (uint32_t& counter : counters) next += std::exchange(counter, next);
  std::vector<uint32_t>& positions = scratch.positions;
  positions.resize(records.size());
  for (size_t i = 0; i < records.size(); ++i) positions[counters[keys[i]]++] = static_cast<uint32_t>(i);
}

template <class T>
bool sprite_keys_ascend(const std::vector<T>& records) {
  for (size_t i = 1; i < records.size(); ++i) {
    if (SpriteKeyFields::of(records[i]) < SpriteKeyFields::of(records[i - 1])) return false;
  }
  return true;
}

template <class T>
void sort_sprites_by_order(std::vector<T>& records, SortScratch& scratch, std::vector<T>& spare) {
  size_t n = records.size();
  if (n < 2) return;
  if (previous_positions<T>(scratch).size() == n) {
    // The order test stops at the first step down, which unsorted sprites show early.
    if (sprite_keys_ascend(records)) {
      previous_positions<T>(scratch).clear();
      return;
    }
    if (sort_as_before(records, scratch, spare, [](const T& sprite) { return SpriteKeyFields::of(sprite); })) return;
  }
  if (n > kInsertionSortLimit) {
    // Few distinct combinations (the common case: a handful of orders, textures and tiles)
    // sort in one counting pass, after the same single scan that finds sprites in order.
    SpriteKeyRanges ranges = scan_sprite_keys(records);
    if (ranges.ascending) {
      previous_positions<T>(scratch).clear();
      return;
    }
    if (uint64_t combinations = ranges.combinations(); combinations <= 4 * uint64_t{n}) {
      counting_sort_sprites(records, ranges, static_cast<size_t>(combinations), scratch);
      move_sorted_into_place(records, scratch.positions, spare, scratch);
      return;
    }
  }
  std::vector<SpriteSortKey>& keys = scratch.sprite_keys;
  keys.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const T& sprite = records[i];
    keys[i] = {uint64_t{sprite.order} << 32 | sprite.tile.texture_id.index, uint64_t{sprite.tile.tile_id} << 32 | i};
  }
  if (std::is_sorted(keys.begin(), keys.end())) {
    previous_positions<T>(scratch).clear();
    return;
  }
  if (n <= kInsertionSortLimit) {
    sort_keys(keys);
  } else {
    radix_sort_sprite_keys(keys, scratch);
  }
  std::vector<uint32_t>& positions = scratch.positions;
  positions.resize(n);
  for (size_t i = 0; i < n; ++i) positions[i] = static_cast<uint32_t>(keys[i].low);
  move_sorted_into_place(records, positions, spare, scratch);
}

void dedupe_native_views(Scene& scene) {
  std::vector<NativeView>& views = scene.native_views;
  base::FxHashSet<uint64_t> seen;
  bool repeated = false;
  for (const NativeView& view : views) repeated = !seen.insert(view.view).second || repeated;
  if (!repeated) return;

  base::FxHashMap<uint64_t, uint64_t> first_instance;
  for (const SceneOp& op : scene.ops) {
    const Primitive* primitive = as_primitive(op);
    if (const NativeView* view = primitive ? std::get_if<NativeView>(primitive) : nullptr) {
      first_instance.try_emplace(view->view, view->instance);
    }
  }
  std::erase_if(views, [&](const NativeView& view) {
    auto found = first_instance.find(view.view);
    return found == first_instance.end() || found->second != view.instance;
  });
}

#define BRIX_GATHER(T)                                                                                 \
  template void gather_primitives<T>(const std::vector<uint32_t>&, const std::vector<T>&, std::vector<T>&);
BRIX_GATHER(Shadow)
BRIX_GATHER(Quad)
BRIX_GATHER(Path)
BRIX_GATHER(Underline)
BRIX_GATHER(MonochromeSprite)
BRIX_GATHER(SubpixelSprite)
BRIX_GATHER(PolychromeSprite)
BRIX_GATHER(Surface)
BRIX_GATHER(NativeView)
#undef BRIX_GATHER

template void sort_kind_by_order<Shadow>(std::vector<Shadow>&, SortScratch&, std::vector<Shadow>&);
template void sort_kind_by_order<Quad>(std::vector<Quad>&, SortScratch&, std::vector<Quad>&);
template void sort_kind_by_order<Path>(std::vector<Path>&, SortScratch&, std::vector<Path>&);
template void sort_kind_by_order<Underline>(std::vector<Underline>&, SortScratch&, std::vector<Underline>&);
template void sort_kind_by_order<Surface>(std::vector<Surface>&, SortScratch&, std::vector<Surface>&);
template void sort_sprites_by_order<MonochromeSprite>(std::vector<MonochromeSprite>&, SortScratch&,
                                                      std::vector<MonochromeSprite>&);
template void sort_sprites_by_order<SubpixelSprite>(std::vector<SubpixelSprite>&, SortScratch&,
                                                    std::vector<SubpixelSprite>&);
template void sort_sprites_by_order<PolychromeSprite>(std::vector<PolychromeSprite>&, SortScratch&,
                                                      std::vector<PolychromeSprite>&);

}  // namespace brix
