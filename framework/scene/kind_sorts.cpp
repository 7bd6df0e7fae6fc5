// How the kind sorts are fast
//
// The rule: a kind's records end in the order a stable sort by draw order gives (sprites by
// order, then atlas texture, then tile); each path below gives that order and only skips work.
//
// Figures: bench/scene_bench, 100,000 primitives a frame, CPU-time medians of 9 repetitions
// pinned to one core, then the median over 3 to 6 runs, on a machine busy with other builds
// where a case's median moved by up to a half between runs of the same program: ratios near 1
// are noise. "Off" is the time of a build with that path taken out over this one's, the two run
// one after the other. scene_bench's frames keep their orders, moved or not, so every sort after
// the first repeats the one before.
// - In order: one scan finds a kind already in order and sorts nothing. Off: InsertAndFinish/
//   100000/1/0 x0.96, FirstFrame x0.90, noise.
// - As before: a kind of as many records as at its last sort takes that sort's moves when they
//   give key order, checked as it goes, instead of working the order out. Off: /1/0 x1.08,
//   /0/0 x1.13.
// - In place: from the second frame in a row that repeats a sort, records that own nothing move
//   along the cycles of its moves within the kind vector, not into the spare vector, whose
//   storage is cold by then. Off: /1/0 x1.05, /0/0 x1.08.
// - Counting by order: a kind whose highest order is at most four times its records sorts in one
//   counting pass, not by a comparison sort of keys. Off: FirstFrame x1.63 (x1.02 to x1.84 in
//   three runs), with 0.5 % more instructions (cachegrind).
// - Few sprite keys: sprites of up to four times as many (order, texture, tile) combinations as
//   records sort in one counting pass after the scan that finds them in order; others take a
//   radix sort that passes over the bytes every key shares. Off (the radix sort): FirstFrame
//   x1.06, noise, and 1.8 % more instructions in a first frame (cachegrind).
// - Short vectors: up to 20 keys, as a rounded clip's sub-scene mostly holds, sort by insertion.
//   Off: FirstFrame x0.60 and x1.60 in two runs, noise, with the same instructions (cachegrind).
// - Native views: one pass that finds no view placed twice ends their dedupe. scene_bench
//   places none.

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

// Where a kind keeps how its last sort moved the records.
template <class T, size_t Kind = 0>
SortScratch::LastSort& last_sort(SortScratch& scratch) {
  if constexpr (std::is_same_v<T, std::variant_alternative_t<Kind, Primitive>>) {
    static_assert(Kind < std::extent_v<decltype(SortScratch::last_sorts)>);
    return scratch.last_sorts[Kind];
  } else {
    return last_sort<T, Kind + 1>(scratch);
  }
}

template <class T>
void forget_last_sort(SortScratch& scratch) {
  SortScratch::LastSort& last = last_sort<T>(scratch);
  last.positions.clear();
  last.cycles.clear();
  last.repeated = false;
}

// Builds the sorted vector in the spare, swaps it in, and keeps the positions it was
// gathered from for the next sort of the kind.
template <class T>
void move_sorted_into_place(std::vector<T>& records, std::vector<uint32_t>& positions, std::vector<T>& spare,
                            SortScratch& scratch) {
  spare.clear();
  gather_primitives(positions, records, spare);
  std::swap(records, spare);
  SortScratch::LastSort& last = last_sort<T>(scratch);
  std::swap(positions, last.positions);
  last.cycles.clear();
  last.repeated = false;
}

// Lists the cycles of the permutation that takes the record at positions[i] to i. A copy of
// the positions in `reached` marks the slots listed.
void list_cycles(const std::vector<uint32_t>& positions, std::vector<uint32_t>& reached,
                 std::vector<uint32_t>& cycles) {
  constexpr uint32_t kStart = SortScratch::LastSort::kCycleStart;
  reached = positions;
  cycles.clear();
  cycles.reserve(positions.size());
  for (uint32_t start = 0; start < positions.size(); ++start) {
    if (reached[start] & kStart) continue;
    cycles.push_back(start | kStart);
    for (uint32_t at = start; !(reached[at] & kStart);) {
      uint32_t next = std::exchange(reached[at], reached[at] | kStart);
      if (next != start) cycles.push_back(next);
      at = next;
    }
  }
}

// Moves each record along its cycle: the record at a cycle's next slot goes to the slot
// before it, the first record to the last slot. Every record is read once and written where
// the one before it was read, so no second vector is needed, whose storage, cold by the next
// frame, every store would first fetch.
template <class T>
void permute_along(std::vector<T>& records, const std::vector<uint32_t>& cycles) {
  constexpr uint32_t kStart = SortScratch::LastSort::kCycleStart;
  // The reads jump about a vector too large for the caches: ask for the records a few steps
  // ahead, so that their loads overlap, all of each, as a record may straddle three lines.
  constexpr size_t kAhead = 16;
  const size_t n = cycles.size();
  for (size_t next = 0; next < n;) {
    const uint32_t start = cycles[next++] & ~kStart;
    const T first = records[start];
    uint32_t at = start;
    for (; next < n && !(cycles[next] & kStart); ++next) {
      if (next + kAhead < n) {
        const char* ahead = reinterpret_cast<const char*>(&records[cycles[next + kAhead] & ~kStart]);
        __builtin_prefetch(ahead);
        __builtin_prefetch(ahead + sizeof(T) - 1);
      }
      records[at] = records[cycles[next]];
      at = cycles[next];
    }
    records[at] = first;
  }
}

// Undoes permute_along.
template <class T>
void unpermute_along(std::vector<T>& records, const std::vector<uint32_t>& cycles) {
  constexpr uint32_t kStart = SortScratch::LastSort::kCycleStart;
  for (size_t next = 0; next < cycles.size();) {
    const uint32_t start = cycles[next++] & ~kStart;
    T carried = records[start];
    for (; next < cycles.size() && !(cycles[next] & kStart); ++next) std::swap(carried, records[cycles[next]]);
    records[start] = carried;
  }
}

// Moves the records along the cycles of the last sort's moves and checks that they came out
// in key order, putting them back otherwise. Read in turn, the moved records are still at
// hand in the caches.
template <class T, class KeyOf>
bool repeat_in_place(std::vector<T>& records, SortScratch::LastSort& last, std::vector<uint32_t>& scratch,
                     KeyOf key_of) {
  const std::vector<uint32_t>& positions = last.positions;
  if (last.cycles.empty()) list_cycles(positions, scratch, last.cycles);
  permute_along(records, last.cycles);
  auto previous = key_of(records[0], positions[0]);
  for (size_t i = 1; i < records.size(); ++i) {
    auto key = key_of(records[i], positions[i]);
    if (key < previous) {
      unpermute_along(records, last.cycles);
      return false;
    }
    previous = key;
  }
  return true;
}

// Gathers the records at the last sort's positions into the spare, as long as they come out
// in key order, and swaps them in. Stops at the first record out of order.
template <class T, class KeyOf>
bool repeat_by_gathering(std::vector<T>& records, const std::vector<uint32_t>& positions, std::vector<T>& spare,
                         KeyOf key_of) {
  spare.clear();
  spare.reserve(records.size());
  constexpr size_t kAhead = 8;
  decltype(key_of(records[0], 0)) previous{};
  for (size_t i = 0; i < positions.size(); ++i) {
    if (i + kAhead < positions.size()) __builtin_prefetch(&records[positions[i + kAhead]]);
    const T& record = records[positions[i]];
    auto key = key_of(record, positions[i]);
    if (i > 0 && key < previous) {
      spare.clear();
      return false;
    }
    spare.push_back(record);
    previous = key;
  }
  std::swap(records, spare);
  return true;
}

// Puts the records in the order of the kind's last sort, when there are as many records as
// then and they come out in key order (`key_of` gives a record's whole sort key, which ends
// in its position before sorting). The sorted order is unique, so passing this check is the
// sort's own result. False, with the records as they were, otherwise.
template <class T, class KeyOf>
bool sort_as_before(std::vector<T>& records, SortScratch& scratch, std::vector<T>& spare, KeyOf key_of) {
  SortScratch::LastSort& last = last_sort<T>(scratch);
  if (last.positions.size() != records.size() || records.empty()) return false;
  if constexpr (std::is_trivially_copyable_v<T>) {
    // Records that own nothing move in place once the sort has repeated: finding them out of
    // order after the moves costs the moves back as well, so a frame after a change gathers.
    // Paths always gather: the spare's old records keep their share of the geometry until the
    // next sort.
    if (last.repeated && records.size() < SortScratch::LastSort::kCycleStart) {
      last.repeated = repeat_in_place(records, last, scratch.positions, key_of);
      return last.repeated;
    }
  }
  last.repeated = repeat_by_gathering(records, last.positions, spare, key_of);
  return last.repeated;
}

template <class T>
uint64_t order_key(const T& record, uint32_t position) {
  return uint64_t{record.order} << 32 | position;
}

template <class T>
SpriteSortKey sprite_key(const T& sprite, uint32_t position) {
  return {uint64_t{sprite.order} << 32 | sprite.tile.texture_id.index, uint64_t{sprite.tile.tile_id} << 32 | position};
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
    forget_last_sort<T>(scratch);
    return;
  }
  auto key_of = [](const T& record, uint32_t at) { return order_key(record, at); };
  if (sort_as_before(records, scratch, spare, key_of)) return;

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
    for (size_t i = 0; i < n; ++i) keys[i] = order_key(records[i], static_cast<uint32_t>(i));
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
  if (last_sort<T>(scratch).positions.size() == n) {
    // The order test stops at the first step down, which unsorted sprites show early.
    if (sprite_keys_ascend(records)) {
      forget_last_sort<T>(scratch);
      return;
    }
    auto key_of = [](const T& sprite, uint32_t at) { return sprite_key(sprite, at); };
    if (sort_as_before(records, scratch, spare, key_of)) return;
  }
  if (n > kInsertionSortLimit) {
    // Few distinct combinations (the common case: a handful of orders, textures and tiles)
    // sort in one counting pass, after the same single scan that finds sprites in order.
    SpriteKeyRanges ranges = scan_sprite_keys(records);
    if (ranges.ascending) {
      forget_last_sort<T>(scratch);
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
  for (size_t i = 0; i < n; ++i) keys[i] = sprite_key(records[i], static_cast<uint32_t>(i));
  if (std::is_sorted(keys.begin(), keys.end())) {
    forget_last_sort<T>(scratch);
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

#define BRIX_GATHER(T) \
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
