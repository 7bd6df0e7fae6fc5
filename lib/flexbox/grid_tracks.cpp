#include "lib/flexbox/grid_tracks.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace flexbox {

namespace {

using MinKind = MinTrackSize::Kind;
using MaxKind = MaxTrackSize::Kind;

bool is_flexible(const GridTrack& t) { return t.sizing.max.kind == MaxKind::Fraction; }
bool intrinsic_min(const GridTrack& t) {
  return t.sizing.min.kind == MinKind::MinContent || t.sizing.min.kind == MinKind::MaxContent ||
         t.sizing.min.kind == MinKind::Auto;
}
bool intrinsic_max(const GridTrack& t) {
  return t.sizing.max.kind == MaxKind::MinContent || t.sizing.max.kind == MaxKind::MaxContent ||
         t.sizing.max.kind == MaxKind::Auto;
}

// Shares `extra` out evenly among as many places as `rooms` has, each growing until it reaches
// its room or the space runs out; `increase` gets what each took. Returns what none had room for.
float fill_evenly(const std::vector<float>& rooms, float extra, std::vector<float>& increase) {
  increase.assign(rooms.size(), 0);
  std::vector<bool> full(rooms.size(), false);
  float left = extra;
  for (int round = 0; round < 64 && left > 1e-6f; ++round) {
    int open = 0;
    for (size_t i = 0; i < rooms.size(); ++i) {
      if (!full[i] && rooms[i] <= increase[i]) full[i] = true;
      open += !full[i];
    }
    if (open == 0) break;
    float each = left / static_cast<float>(open);
    for (size_t i = 0; i < rooms.size(); ++i) {
      if (full[i]) continue;
      float take = std::min(each, rooms[i] - increase[i]);
      increase[i] += take;
      left -= take;
    }
  }
  return left;
}

class TrackSizer {
 public:
  TrackSizer(std::vector<GridTrack>& tracks, const std::vector<TrackItem>& items, float gap,
             std::optional<float> available, TrackSizing sizing)
      : tracks_(tracks), items_(items), gap_(gap), available_(available), sizing_(sizing) {}

  void run(bool stretch_auto) {
    initialize();
    resolve_intrinsic();
    maximize();
    expand_flexible();
    if (stretch_auto) stretch_auto_tracks();
  }

 private:
  float gaps(int span) const { return gap_ * static_cast<float>(span - 1); }
  bool spans_flexible(const TrackItem& item) const {
    for (int t = item.start; t < item.end; ++t)
      if (is_flexible(tracks_[t])) return true;
    return false;
  }
  float used() const {
    float sum = gaps(static_cast<int>(tracks_.size()));
    for (const GridTrack& t : tracks_) sum += t.base;
    return sum;
  }

  void initialize() {
    for (GridTrack& t : tracks_) {
      t.base = t.sizing.min.kind == MinKind::Length ? t.sizing.min.value : 0;
      t.limit = t.sizing.max.kind == MaxKind::Length ? t.sizing.max.value : kInfinity;
      t.limit = std::max(t.limit, t.base);
    }
  }

  // What an auto minimum asks of an item: its minimum contribution, also while the container's
  // min-content or max-content width is being found (a scroll container, or an item with a
  // minimum width of its own, asks no more than that however wide its content is).
  float minimum(const TrackItem& item) const {
    bool auto_track = false, flexible = false;
    for (int t = item.start; t < item.end; ++t) {
      auto_track |= tracks_[t].sizing.min.kind == MinKind::Auto;
      flexible |= is_flexible(tracks_[t]);
    }
    return item.minimum(auto_track && (item.end - item.start == 1 || !flexible));
  }

  // Shares `extra` out among the tracks of the item's span that `affected` picks: equally,
  // each up to the room `room` gives it, then what is left equally among those `beyond`
  // picks (all affected tracks when it picks none; nothing more without `beyond`). Records
  // the largest increase per track.
  void share(const TrackItem& item, float extra, bool (*affected)(const GridTrack&),
             const std::function<float(int)>& room, bool (*beyond)(const GridTrack&), std::vector<float>& planned) {
    std::vector<int> chosen;
    std::vector<float> rooms;
    for (int t = item.start; t < item.end; ++t)
      if (affected(tracks_[t])) {
        chosen.push_back(t);
        rooms.push_back(room(t));
      }
    if (chosen.empty() || extra <= 0) return;
    std::vector<float> increase;
    float left = fill_evenly(rooms, extra, increase);
    if (left > 1e-6f && beyond) {
      std::vector<size_t> growable;
      for (size_t i = 0; i < chosen.size(); ++i)
        if (beyond(tracks_[chosen[i]])) growable.push_back(i);
      if (growable.empty())
        for (size_t i = 0; i < chosen.size(); ++i) growable.push_back(i);
      for (size_t i : growable) increase[i] += left / static_cast<float>(growable.size());
    }
    for (size_t i = 0; i < chosen.size(); ++i) planned[chosen[i]] = std::max(planned[chosen[i]], increase[i]);
  }

  float limit_or_base(const GridTrack& t) const { return std::isinf(t.limit) ? t.base : t.limit; }

  void resolve_intrinsic() {
    int max_span = 0;
    for (const TrackItem& item : items_) max_span = std::max(max_span, item.end - item.start);
    std::vector<float> planned(tracks_.size());
    std::vector<bool> limit_set(tracks_.size(), false);

    for (int span = 1; span <= max_span; ++span) {
      for (const TrackItem& item : items_) {
        if (item.end - item.start != span || spans_flexible(item)) continue;
        if (span == 1) {
          GridTrack& t = tracks_[item.start];
          switch (t.sizing.min.kind) {
            case MinKind::MinContent:
              t.base = std::max(t.base, item.min_content());
              break;
            case MinKind::MaxContent:
              t.base = std::max(t.base, item.max_content());
              break;
            case MinKind::Auto:
              t.base = std::max(t.base, minimum(item));
              break;
            default:
              break;
          }
          // A negative margin can make a contribution negative; it still sets the limit.
          std::optional<float> contribution;
          if (t.sizing.max.kind == MaxKind::MinContent) contribution = item.min_content();
          if (t.sizing.max.kind == MaxKind::MaxContent || t.sizing.max.kind == MaxKind::Auto)
            contribution = item.max_content();
          if (contribution) {
            size_t index = static_cast<size_t>(item.start);
            t.limit = limit_set[index] ? std::max(t.limit, *contribution) : *contribution;
            limit_set[index] = true;
          }
          continue;
        }
      }
      for (GridTrack& t : tracks_) t.limit = std::max(t.limit, t.base);
      if (span == 1) continue;

      // Items spanning several tracks: first the base sizes, then the growth limits.
      auto base_room = [&](int t) { return tracks_[t].limit - tracks_[t].base; };
      auto base_phase = [&](auto contribution, bool (*affected)(const GridTrack&), bool (*beyond)(const GridTrack&)) {
        std::fill(planned.begin(), planned.end(), 0.0f);
        for (const TrackItem& item : items_) {
          if (item.end - item.start != span || spans_flexible(item)) continue;
          float sum = gaps(span);
          for (int t = item.start; t < item.end; ++t) sum += tracks_[t].base;
          share(item, contribution(item) - sum, affected, base_room, beyond, planned);
        }
        for (size_t t = 0; t < tracks_.size(); ++t) {
          tracks_[t].base += planned[t];
          tracks_[t].limit = std::max(tracks_[t].limit, tracks_[t].base);
        }
      };
      // Growth limits grow only where they were infinite (or, in the second pass, where the
      // first pass just made them finite), until the space runs out of such tracks.
      std::vector<bool> growable(tracks_.size());
      for (size_t t = 0; t < tracks_.size(); ++t) growable[t] = std::isinf(tracks_[t].limit);
      auto limit_room = [&](int t) { return growable[t] ? kInfinity : 0.0f; };
      auto limit_phase = [&](auto contribution, bool (*affected)(const GridTrack&), bool (*beyond)(const GridTrack&)) {
        std::fill(planned.begin(), planned.end(), 0.0f);
        for (const TrackItem& item : items_) {
          if (item.end - item.start != span || spans_flexible(item)) continue;
          float sum = gaps(span);
          for (int t = item.start; t < item.end; ++t) sum += limit_or_base(tracks_[t]);
          share(item, contribution(item) - sum, affected, limit_room, beyond, planned);
        }
        for (size_t t = 0; t < tracks_.size(); ++t) {
          if (planned[t] == 0) continue;
          tracks_[t].limit = limit_or_base(tracks_[t]) + planned[t];
          limit_set[t] = true;
        }
      };
      auto has_intrinsic_max = [](const GridTrack& t) { return intrinsic_max(t); };
      auto has_max_content_max = [](const GridTrack& t) {
        return t.sizing.max.kind == MaxKind::MaxContent || t.sizing.max.kind == MaxKind::Auto;
      };
      base_phase([&](const TrackItem& i) { return minimum(i); }, intrinsic_min, has_intrinsic_max);
      base_phase([](const TrackItem& i) { return i.min_content(); },
                 [](const GridTrack& t) {
                   return t.sizing.min.kind == MinKind::MinContent || t.sizing.min.kind == MinKind::MaxContent;
                 },
                 has_intrinsic_max);
      base_phase([](const TrackItem& i) { return i.max_content(); },
                 [](const GridTrack& t) { return t.sizing.min.kind == MinKind::MaxContent; }, has_max_content_max);
      limit_phase([](const TrackItem& i) { return i.min_content(); }, has_intrinsic_max, nullptr);
      // Tracks spanned here whose limits were infinite keep growing freely in the next pass;
      // past every limit, all the tracks it grows (auto maximums too) share the rest.
      for (const TrackItem& item : items_) {
        if (item.end - item.start != span || spans_flexible(item)) continue;
        for (int t = item.start; t < item.end; ++t)
          if (std::isinf(tracks_[t].limit) && intrinsic_max(tracks_[t])) tracks_[t].limit = tracks_[t].base;
      }
      limit_phase([](const TrackItem& i) { return i.max_content(); }, has_max_content_max,
                  [](const GridTrack&) { return true; });
    }

    // Items that cross flexible tracks, all together, grow only the base sizes of those tracks.
    auto unbounded = [](int) { return kInfinity; };
    auto flexible_phase = [&](auto contribution, bool (*affected)(const GridTrack&)) {
      std::fill(planned.begin(), planned.end(), 0.0f);
      for (const TrackItem& item : items_) {
        if (!spans_flexible(item)) continue;
        float sum = gaps(item.end - item.start);
        for (int t = item.start; t < item.end; ++t) sum += tracks_[t].base;
        share(item, contribution(item) - sum, affected, unbounded, nullptr, planned);
      }
      for (size_t t = 0; t < tracks_.size(); ++t) tracks_[t].base += planned[t];
    };
    flexible_phase([&](const TrackItem& i) { return minimum(i); },
                   [](const GridTrack& t) { return is_flexible(t) && intrinsic_min(t); });
    flexible_phase([](const TrackItem& i) { return i.min_content(); },
                   [](const GridTrack& t) {
                     return is_flexible(t) &&
                            (t.sizing.min.kind == MinKind::MinContent || t.sizing.min.kind == MinKind::MaxContent);
                   });
    flexible_phase([](const TrackItem& i) { return i.max_content(); },
                   [](const GridTrack& t) { return is_flexible(t) && t.sizing.min.kind == MinKind::MaxContent; });

    for (GridTrack& t : tracks_) {
      if (std::isinf(t.limit)) t.limit = t.base;
      t.limit = std::max(t.limit, t.base);
    }
  }

  void maximize() {
    if (sizing_ == TrackSizing::MinContent) return;
    if (!available_) {
      for (GridTrack& t : tracks_)
        if (!is_flexible(t)) t.base = t.limit;
      return;
    }
    float free = *available_ - used();
    if (!(free > 0)) return;
    // Tracks of one repeat() that no item's edge divides grow as one set. The sets take their
    // shares in turn, the one with the least room in all first (in grid order when equal), each
    // its tracks' part of what is left, up to its room; what a later set cannot take stays free.
    struct Set {
      int start, end;
      float room;
    };
    std::vector<bool> edge(tracks_.size() + 1, false);
    for (const TrackItem& item : items_) edge[item.start] = edge[item.end] = true;
    std::vector<Set> sets;
    for (int t = 0; t < static_cast<int>(tracks_.size()); ++t) {
      if (t == 0 || edge[t] || tracks_[t].repeat != tracks_[t - 1].repeat) sets.push_back({t, t, 0});
      sets.back().end = t + 1;
      sets.back().room += std::max(tracks_[t].limit - tracks_[t].base, 0.0f);
    }
    // Rooms that differ only by the rounding of a share split among tracks count as equal.
    auto rank = [](const Set& set) { return std::round(set.room * 4096); };
    std::stable_sort(sets.begin(), sets.end(), [&](const Set& a, const Set& b) { return rank(a) < rank(b); });
    int remaining = static_cast<int>(tracks_.size());
    for (const Set& set : sets) {
      int count = set.end - set.start;
      float take = std::min(free * static_cast<float>(count) / static_cast<float>(remaining), set.room);
      for (int t = set.start; t < set.end; ++t)
        tracks_[t].base +=
            std::min(take / static_cast<float>(count), std::max(tracks_[t].limit - tracks_[t].base, 0.0f));
      free -= take;
      remaining -= count;
    }
  }

  // The size of one fr when the tracks [start, end) are to fill `space`.
  float fraction_size(int start, int end, float space) const {
    std::vector<bool> inflexible(tracks_.size(), false);
    for (;;) {
      float leftover = space - gaps(end - start);
      float factors = 0;
      for (int t = start; t < end; ++t) {
        if (is_flexible(tracks_[t]) && !inflexible[t]) {
          factors += tracks_[t].sizing.max.value;
        } else {
          leftover -= tracks_[t].base;
        }
      }
      float fr = leftover / std::max(factors, 1.0f);
      bool again = false;
      for (int t = start; t < end; ++t) {
        if (!is_flexible(tracks_[t]) || inflexible[t]) continue;
        if (fr * tracks_[t].sizing.max.value < tracks_[t].base) {
          inflexible[t] = true;
          again = true;
        }
      }
      if (!again) return std::max(fr, 0.0f);
    }
  }

  void expand_flexible() {
    bool any = false;
    for (const GridTrack& t : tracks_) any |= is_flexible(t);
    if (!any || sizing_ == TrackSizing::MinContent) return;
    float fr;
    if (available_) {
      fr = fraction_size(0, static_cast<int>(tracks_.size()), *available_);
    } else {
      fr = 0;
      for (const GridTrack& t : tracks_) {
        if (!is_flexible(t)) continue;
        float factor = t.sizing.max.value;
        fr = std::max(fr, factor > 1 ? t.base / factor : t.base);
      }
      for (const TrackItem& item : items_)
        if (spans_flexible(item)) fr = std::max(fr, fraction_size(item.start, item.end, item.max_content()));
    }
    for (GridTrack& t : tracks_)
      if (is_flexible(t)) t.base = std::max(t.base, fr * t.sizing.max.value);
  }

  void stretch_auto_tracks() {
    if (!available_) return;
    float free = *available_ - used();
    std::vector<size_t> autos;
    std::vector<float> rooms;
    for (size_t t = 0; t < tracks_.size(); ++t)
      if (tracks_[t].sizing.max.kind == MaxKind::Auto) {
        autos.push_back(t);
        rooms.push_back(std::max(tracks_[t].limit - tracks_[t].base, 0.0f));
      }
    if (free <= 0 || autos.empty()) return;
    // What the sets left free first takes the auto tracks up to their growth limits, each
    // stopping at its own; only the rest grows them all alike.
    std::vector<float> increase;
    float left = fill_evenly(rooms, free, increase);
    for (size_t i = 0; i < autos.size(); ++i)
      tracks_[autos[i]].base += increase[i] + left / static_cast<float>(autos.size());
  }

  std::vector<GridTrack>& tracks_;
  const std::vector<TrackItem>& items_;
  float gap_;
  std::optional<float> available_;
  TrackSizing sizing_;
};

TrackSize resolve_percentages(TrackSize size, std::optional<float> base) {
  if (size.min.kind == MinKind::Percent)
    size.min = base ? MinTrackSize{MinKind::Length, size.min.value * *base} : MinTrackSize{};
  if (size.max.kind == MaxKind::Percent)
    size.max = base ? MaxTrackSize{MaxKind::Length, size.max.value * *base} : MaxTrackSize{};
  return size;
}

}  // namespace

int explicit_track_count(const std::vector<TrackRepeat>& templ) {
  int count = 0;
  for (const TrackRepeat& r : templ) count += r.count;
  return count;
}

std::vector<GridTrack> make_tracks(const std::vector<TrackRepeat>& templ, const std::vector<TrackSize>& implicit,
                                   int before, int count, std::optional<float> percent_base) {
  // A grid without explicit tracks may end before the line its leading tracks count back from:
  // they are sized as from that line, and those past the grid's end dropped.
  std::vector<GridTrack> tracks(static_cast<size_t>(std::max({count, before, 0})));
  size_t index = static_cast<size_t>(before);
  int repeats = static_cast<int>(templ.size());
  for (int r = 0; r < repeats; ++r)
    for (int i = 0; i < templ[static_cast<size_t>(r)].count && index < tracks.size(); ++i) {
      tracks[index].sizing = resolve_percentages(templ[static_cast<size_t>(r)].track, percent_base);
      tracks[index++].repeat = r;
    }
  // Implicit tracks of one size repeat it, before the explicit grid and after it; with several
  // sizes taken in turn, each track stands alone.
  for (int i = 0; i < before; ++i) tracks[static_cast<size_t>(i)].repeat = implicit.size() > 1 ? -1 - i : -1;
  for (size_t i = index; i < tracks.size(); ++i)
    tracks[i].repeat = implicit.size() > 1 ? repeats + static_cast<int>(i) : repeats;
  if (!implicit.empty()) {
    // Implicit tracks take the sizes in turn, counting outwards from the explicit grid: those
    // after it from the first size, those before it backwards from the last.
    int n = static_cast<int>(implicit.size());
    for (size_t i = index; i < tracks.size(); ++i)
      tracks[i].sizing = resolve_percentages(implicit[(i - index) % implicit.size()], percent_base);
    for (int i = before - 1, k = 0; i >= 0; --i, ++k)
      tracks[static_cast<size_t>(i)].sizing =
          resolve_percentages(implicit[static_cast<size_t>(n - 1 - k % n)], percent_base);
  }
  tracks.resize(static_cast<size_t>(std::max(count, 0)));
  return tracks;
}

void size_tracks(std::vector<GridTrack>& tracks, const std::vector<TrackItem>& items, float gap,
                 std::optional<float> available, TrackSizing sizing, bool stretch_auto) {
  TrackSizer(tracks, items, gap, available, sizing).run(stretch_auto);
}

}  // namespace flexbox
