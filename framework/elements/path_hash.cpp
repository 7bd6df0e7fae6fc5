#include "framework/elements/path_hash.h"

#include <bit>
#include <utility>

#include "framework/geometry/floats.h"
#include "framework/window/element_id.h"
#include "framework/window/id_hasher.h"

namespace brix {
namespace {

constexpr uint64_t kGolden = 0x9e3779b97f4a7c15;

// The finaliser of SplitMix64.
constexpr uint64_t mix(uint64_t x) {
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9;
  x = (x ^ (x >> 27)) * 0x94d049bb133111eb;
  return x ^ (x >> 31);
}

uint64_t own_hash_of_id(const ElementId& id) {
  IdHasher hasher(0);
  id.hash_into(hasher);
  return mix(std::rotl(hasher.finish(), 53) + kGolden + 1);
}

uint64_t combine(uint64_t own, uint64_t parent) { return mix(own + kGolden + std::rotl(parent, 27)); }

}  // namespace

uint64_t PathHashStack::parent_hash() const {
  if (!entries_.empty()) return entries_.back().hash;
  return mix(std::rotl(seed_.seed, 27) + 0xfa27afef1264aa8c);
}

uint64_t PathHashStack::push(const std::optional<ElementId>& id) {
  uint64_t own;
  if (id) {
    own = own_hash_of_id(*id);
  } else {
    uint64_t& counter = entries_.empty() ? seed_.root_child_counter : entries_.back().child_counter;
    own = mix((counter << 27) + kGolden + 2);
    ++counter;
  }
  uint64_t hash = combine(own, parent_hash());
  push_hash(hash);
  return hash;
}

uint64_t PathHashStack::hash_with_id(const ElementId& id) const { return combine(own_hash_of_id(id), parent_hash()); }

void PathHashStack::push_hash(uint64_t hash) { entries_.push_back(Entry{hash, 0}); }

void PathHashStack::pop() { entries_.pop_back(); }

PathHashStack::Seed PathHashStack::replace_seed(Seed seed) { return std::exchange(seed_, seed); }

Point<Pixels> snap_offset_to_device(Point<Pixels> offset, float scale_factor) {
  auto snap = [&](Pixels v) { return Pixels(round_half_toward_zero(v.value * scale_factor) / scale_factor); };
  return {snap(offset.x), snap(offset.y)};
}

}  // namespace brix
