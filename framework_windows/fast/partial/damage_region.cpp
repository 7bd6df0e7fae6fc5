#include "framework_windows/fast/partial/damage_region.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <span>
#include <unordered_map>

#include "base/numeric.h"
#include "framework_windows/fast/partial/dirty_rects.h"

namespace brix_windows {
namespace {

constexpr float kEpsilon = 1.0f / 1024.0f;
constexpr int kScrollVotes = 4;
constexpr float kAreaLimit = 0.6f;

// A place or length in 1/64 pixel, rounded half away from zero.
int64_t q(float v) { return base::saturating_cast<int64_t>(std::round(double(v) * 64.0)); }

bool near(float a, float b) { return std::fabs(a - b) < kEpsilon; }
bool near_whole(float v) { return std::fabs(v - std::round(v)) < kEpsilon; }

struct Key {
  uint64_t words[5] = {};
  friend auto operator<=>(const Key&, const Key&) = default;
};

uint64_t bits(float a, float b) { return uint64_t(std::bit_cast<uint32_t>(a)) << 32 | std::bit_cast<uint32_t>(b); }

Key exact_key(const PlanItem& item) {
  return {{item.hash, bits(item.bounds.min_x, item.bounds.min_y), bits(item.bounds.max_x, item.bounds.max_y),
           bits(item.clip.min_x, item.clip.min_y), bits(item.clip.max_x, item.clip.max_y)}};
}

Key shape_key(const PlanItem& item, float min_y) {
  return {{item.hash, uint64_t(q(item.bounds.min_x)), uint64_t(q(item.bounds.max_x - item.bounds.min_x)),
           uint64_t(q(item.bounds.max_y - item.bounds.min_y)), uint64_t(q(min_y))}};
}

// Shape keys leave the vertical place out; shifted keys carry it.
Key shape_key(const PlanItem& item) {
  Key key = shape_key(item, 0);
  key.words[4] = 0;
  return key;
}

// Items by key, each key's items in ascending order: one sorted list, which a frame of a few
// thousand items builds faster than a hash map of lists.
class KeyIndex {
 public:
  struct Entry {
    Key key;
    size_t item;
  };
  void add(const Key& key, size_t item) { entries_.push_back({key, item}); }
  void sort() {
    std::sort(entries_.begin(), entries_.end(),
              [](const Entry& a, const Entry& b) { return a.key != b.key ? a.key < b.key : a.item < b.item; });
  }
  std::span<const Entry> find(const Key& key) const {
    auto [first, last] = std::equal_range(entries_.begin(), entries_.end(), Entry{key, 0},
                                          [](const Entry& a, const Entry& b) { return a.key < b.key; });
    return {first, last};
  }

 private:
  std::vector<Entry> entries_;
};

struct OrderPair {
  uint32_t previous, current;
};

// Fails when two items swapped their relative draw order.
bool orders_kept(std::vector<OrderPair> pairs) {
  if (pairs.size() < 2) return true;
  std::sort(pairs.begin(), pairs.end(), [](const OrderPair& a, const OrderPair& b) {
    return a.previous != b.previous ? a.previous < b.previous : a.current < b.current;
  });
  uint32_t highest = 0, bound = 0;
  for (size_t i = 0; i < pairs.size(); ++i) {
    if (i > 0 && pairs[i].previous != pairs[i - 1].previous) bound = highest;
    if (pairs[i].current < bound) return false;
    highest = std::max(highest, pairs[i].current);
  }
  return true;
}

bool within(const PlanRect& r, const PlanRect& area) {
  return r.min_x >= area.min_x - kEpsilon && r.max_x <= area.max_x + kEpsilon && r.min_y >= area.min_y - kEpsilon &&
         r.max_y <= area.max_y + kEpsilon;
}

std::optional<DamageRegion> limited(std::vector<PlanRect> rects, const PlanRect& viewport,
                                    std::optional<ScrollCopy> scroll) {
  rects = merge_dirty_rects(std::move(rects), viewport);
  if (rect_area_sum(rects) > kAreaLimit * viewport.area()) return std::nullopt;
  return DamageRegion{std::move(rects), scroll};
}

class PlanComparison {
 public:
  PlanComparison(const DrawPlan& previous, const DrawPlan& current, const PlanRect& viewport)
      : prev_(previous.items), cur_(current.items), viewport_(viewport) {}

  std::optional<DamageRegion> run() {
    match_exactly();
    count_votes();
    if (best_votes_ >= kScrollVotes) return scroll_path(float(best_offset_));
    return plain_path();
  }

 private:
  void match_exactly() {
    KeyIndex index;
    for (size_t i = 0; i < prev_.size(); ++i) index.add(exact_key(prev_[i]), i);
    index.sort();
    prev_matched_.assign(prev_.size(), false);
    match_.assign(cur_.size(), npos);
    for (size_t c = 0; c < cur_.size(); ++c) {
      if (cur_[c].forced_dirty) continue;
      for (const KeyIndex::Entry& e : index.find(exact_key(cur_[c]))) {
        if (prev_matched_[e.item]) continue;
        match_[c] = e.item;
        prev_matched_[e.item] = true;
        break;
      }
    }
    for (size_t c = 0; c < cur_.size(); ++c) {
      if (match_[c] == npos) {
        cur_unmatched_.push_back(c);
      } else {
        pairs_.push_back({prev_[match_[c]].order, cur_[c].order});
      }
    }
    for (size_t p = 0; p < prev_.size(); ++p) {
      if (!prev_matched_[p]) prev_unmatched_.push_back(p);
    }
  }

  void count_votes() {
    for (size_t p : prev_unmatched_) by_shape_.add(shape_key(prev_[p]), p);
    by_shape_.sort();
    std::unordered_map<int32_t, size_t> slot;
    std::vector<std::pair<int32_t, int>> votes;  // in the order offsets were first met
    for (size_t c : cur_unmatched_) {
      if (cur_[c].forced_dirty) continue;
      for (const KeyIndex::Entry& e : by_shape_.find(shape_key(cur_[c]))) {
        const size_t p = e.item;
        const float d = cur_[c].bounds.min_y - prev_[p].bounds.min_y;
        const float r = std::round(d);
        if (r == 0) continue;
        if (std::fabs(d - r) < kEpsilon) {
          const int32_t offset = base::saturating_cast<int32_t>(r);
          auto [it, inserted] = slot.try_emplace(offset, votes.size());
          if (inserted) votes.push_back({offset, 0});
          ++votes[it->second].second;
        } else {
          fractional_ = true;
        }
      }
    }
    any_votes_ = !votes.empty();
    for (const auto& [offset, count] : votes) {
      const auto magnitude = [](int32_t v) { return std::abs(int64_t(v)); };
      if (count > best_votes_ || (count == best_votes_ && magnitude(offset) > magnitude(best_offset_))) {
        best_votes_ = count;
        best_offset_ = offset;
      }
    }
  }

  std::optional<DamageRegion> plain_path() {
    if (any_votes_ && fractional_) return std::nullopt;
    if (!orders_kept(pairs_)) return std::nullopt;
    std::vector<PlanRect> rects;
    rects.reserve(prev_unmatched_.size() + cur_unmatched_.size());
    for (size_t p : prev_unmatched_) rects.push_back(prev_[p].visible);
    for (size_t c : cur_unmatched_) rects.push_back(cur_[c].visible);
    return limited(std::move(rects), viewport_, std::nullopt);
  }

  std::optional<DamageRegion> scroll_path(float dy) {
    // The scrolled area: the clips of the items that moved by the offset.
    std::optional<PlanRect> moved_clips;
    for (size_t c : cur_unmatched_) {
      if (cur_[c].forced_dirty) continue;
      const std::span<const KeyIndex::Entry> found = by_shape_.find(shape_key(cur_[c]));
      const bool moved = std::any_of(found.begin(), found.end(), [&](const KeyIndex::Entry& e) {
        return near(cur_[c].bounds.min_y - prev_[e.item].bounds.min_y, dy);
      });
      if (moved) moved_clips = moved_clips ? rect_union(*moved_clips, cur_[c].clip) : cur_[c].clip;
    }
    if (!moved_clips) return std::nullopt;
    const PlanRect area{std::fmax(moved_clips->min_x, viewport_.min_x), std::fmax(moved_clips->min_y, viewport_.min_y),
                        std::fmin(moved_clips->max_x, viewport_.max_x), std::fmin(moved_clips->max_y, viewport_.max_y)};
    if (!(area.min_x < area.max_x) || !(area.min_y < area.max_y)) return std::nullopt;
    if (!near_whole(area.min_x) || !near_whole(area.min_y) || !near_whole(area.max_x) || !near_whole(area.max_y)) {
      return std::nullopt;
    }
    if (!(area.max_y - area.min_y > std::fabs(dy))) return std::nullopt;

    const float left = std::floor(area.min_x), top = std::floor(area.min_y);
    const float right = std::ceil(area.max_x), bottom = std::ceil(area.max_y);
    const float dst_top = top + std::fmax(dy, 0.0f), dst_bottom = bottom + std::fmin(dy, 0.0f);
    const float src_top = dst_top - dy, src_bottom = dst_bottom - dy;
    const ScrollCopy copy{{left, src_top, right, src_bottom}, {left, dst_top, right, dst_bottom}};
    const PlanRect scrolled{left, top, right, bottom};

    KeyIndex by_shifted;
    for (size_t p : prev_unmatched_) by_shifted.add(shape_key(prev_[p], prev_[p].bounds.min_y + dy), p);
    by_shifted.sort();
    std::vector<bool> prev_moved(prev_.size(), false), cur_moved(cur_.size(), false);
    const auto band_clip = [&](const PlanRect& clip, float shift) {
      return PlanRect{std::fmax(clip.min_x, left), std::fmax(clip.min_y + shift, dst_top), std::fmin(clip.max_x, right),
                      std::fmin(clip.max_y + shift, dst_bottom)};
    };
    for (size_t c : cur_unmatched_) {
      const PlanItem& ci = cur_[c];
      if (ci.forced_dirty || !(ci.clip.empty() || within(ci.clip, scrolled))) continue;
      // A previous item taken by an earlier current one has left its key's list.
      for (const KeyIndex::Entry& e : by_shifted.find(shape_key(ci, ci.bounds.min_y))) {
        if (prev_moved[e.item]) continue;
        const PlanItem& pi = prev_[e.item];
        const PlanRect shifted{pi.bounds.min_x, pi.bounds.min_y + dy, pi.bounds.max_x, pi.bounds.max_y + dy};
        if (!ci.bounds.empty() || !shifted.empty()) {
          if (!near(pi.bounds.min_x, ci.bounds.min_x) || !near(shifted.min_y, ci.bounds.min_y) ||
              !near(pi.bounds.max_x, ci.bounds.max_x) || !near(shifted.max_y, ci.bounds.max_y)) {
            continue;
          }
        }
        if (!(pi.clip.empty() || within(pi.clip, scrolled))) continue;
        const PlanRect pc = band_clip(pi.clip, dy), cc = band_clip(ci.clip, 0);
        const bool agree = (pc.empty() && cc.empty()) || (near(pc.min_x, cc.min_x) && near(pc.min_y, cc.min_y) &&
                                                          near(pc.max_x, cc.max_x) && near(pc.max_y, cc.max_y));
        if (!agree) continue;
        prev_moved[e.item] = true;
        cur_moved[c] = true;
        pairs_.push_back({pi.order, ci.order});
        break;
      }
    }
    if (!orders_kept(pairs_)) return std::nullopt;

    // Where the copy put what it moved out of a rectangle of the kept frame.
    const auto shift = [&](const PlanRect& r) {
      return PlanRect{r.min_x, std::fmax(r.min_y, src_top) + dy, r.max_x, std::fmin(r.max_y, src_bottom) + dy};
    };
    std::vector<PlanRect> rects;
    if (dy < 0) {
      rects.push_back({left, bottom + dy, right, bottom});
    } else {
      rects.push_back({left, top, right, top + dy});
    }
    for (size_t p : prev_unmatched_) {
      if (prev_moved[p]) continue;
      const PlanRect& v = prev_[p].visible;
      rects.push_back(v);
      rects.push_back(shift({std::fmax(v.min_x, left), v.min_y, std::fmin(v.max_x, right), v.max_y}));
    }
    for (size_t c : cur_unmatched_) {
      if (!cur_moved[c]) rects.push_back(cur_[c].visible);
    }
    const float band = std::fabs(dy);
    for (size_t c = 0; c < cur_.size(); ++c) {
      if (match_[c] == npos) continue;
      const PlanRect& v = cur_[c].visible;
      if (!(v.min_x <= right && v.max_x >= left && v.min_y <= bottom && v.max_y >= top)) continue;
      const PlanRect a{std::fmax(v.min_x, left), std::fmax(v.min_y, top), std::fmin(v.max_x, right),
                       std::fmin(v.max_y, bottom)};
      if (cur_[c].plain_rect) {
        if (top + kEpsilon < v.min_y) {
          const PlanRect e1{a.min_x, a.min_y, a.max_x, std::fmin(a.min_y + band, a.max_y)};
          rects.push_back(e1);
          rects.push_back(shift(e1));
        }
        if (bottom - kEpsilon > v.max_y) {
          const PlanRect e2{a.min_x, std::fmax(a.max_y - band, a.min_y), a.max_x, a.max_y};
          rects.push_back(e2);
          rects.push_back(shift(e2));
        }
      } else {
        rects.push_back(a);
        rects.push_back(shift(a));
      }
    }
    return limited(std::move(rects), viewport_, copy);
  }

  static constexpr size_t npos = size_t(-1);
  const std::vector<PlanItem>& prev_;
  const std::vector<PlanItem>& cur_;
  PlanRect viewport_;
  std::vector<bool> prev_matched_;
  std::vector<size_t> match_;  // the previous item each current one matched exactly, or npos
  std::vector<size_t> cur_unmatched_, prev_unmatched_;
  std::vector<OrderPair> pairs_;
  KeyIndex by_shape_;
  bool fractional_ = false;
  bool any_votes_ = false;
  int best_votes_ = 0;
  int32_t best_offset_ = 0;
};

}  // namespace

std::optional<DamageRegion> DamageRegion::compute(const DrawPlan& previous, const DrawPlan& current,
                                                  const PlanRect& viewport) {
  return PlanComparison(previous, current, viewport).run();
}

}  // namespace brix_windows
