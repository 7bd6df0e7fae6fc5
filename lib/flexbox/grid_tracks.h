#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "lib/flexbox/style.h"

namespace flexbox {

struct GridTrack {
  TrackSize sizing;
  float base = 0;
  float limit = 0;
  float position = 0;  // start, from the content box's start edge
  // Which repeat() of the template, or which run of implicit tracks, made the track: tracks of
  // one repeat that no item's edge divides grow together when free space is shared out.
  int repeat = 0;
};

// An item as the sizing of one axis sees it.
struct TrackItem {
  int start = 0, end = 1;
  // Outer (margin box) contributions along the axis.
  std::function<float()> min_content;
  std::function<float()> max_content;
  // The smallest outer size: with an automatic minimum, the content-based one when
  // `content_based` (the item spans an auto-minimum track and no flexible track alongside
  // others), else none.
  std::function<float(bool content_based)> minimum;
};

// How an axis is being sized: for layout (inside a definite or an indefinite size), or to
// find the container's min-content or max-content size.
enum class TrackSizing { Layout, MinContent, MaxContent };

// Sizes the tracks of one axis by the grid track sizing algorithm. `available` is the content
// box's size along the axis when definite; `stretch_auto` lets auto tracks take free space.
void size_tracks(std::vector<GridTrack>& tracks, const std::vector<TrackItem>& items, float gap,
                 std::optional<float> available, TrackSizing sizing, bool stretch_auto);

// The track list of an axis: implicit tracks before, the explicit template, and implicit
// tracks after, `count` tracks in all; implicit tracks are sized by `implicit` (auto if empty).
std::vector<GridTrack> make_tracks(const std::vector<TrackRepeat>& templ, const std::vector<TrackSize>& implicit,
                                   int before, int count, std::optional<float> percent_base);

int explicit_track_count(const std::vector<TrackRepeat>& templ);

}  // namespace flexbox
