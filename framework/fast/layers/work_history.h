#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace brix {

// What keeping a layer has cost, frame by frame: one cost per frame in a ring of 32 with a
// running sum, and the frames of the last two expensive repaints. A layer whose recent
// frames cost more than its reuse saves is dropped by the paint policy.
struct LayerWorkHistory {
  static constexpr uint64_t kSlots = 32;

  std::optional<uint64_t> last_frame;
  std::optional<uint64_t> expensive_frame;
  std::optional<uint64_t> previous_expensive;
  std::array<float, kSlots> costs{};
  uint64_t cursor = 0;
  uint64_t count = 0;
  float sum = 0;

  // Adds a frame's cost (clamped to 0..64): costs of one frame add up in its slot, and each
  // new frame's slot carries a quarter more, so that even a frame that cost nothing counts.
  // The very first cost only starts the history.
  void record(uint64_t frame, float cost);
  // Notes an expensive repaint in `frame`, once per frame.
  void note_expensive_frame(uint64_t frame);
  // Whether the layer costs too much to keep: two expensive repaints within 120 frames, a
  // full ring averaging one per frame, or three of the last six frames above one with those
  // six above six in all.
  bool is_busy() const;
};

// The expensive-repaint test of a frame's work: the layer decided to repaint in this frame,
// was active in it, and the repaint cost more than four.
inline constexpr float kExpensiveRepaintCost = 4.0f;

}  // namespace brix
