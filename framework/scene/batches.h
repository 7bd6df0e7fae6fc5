#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/scene/scene.h"

namespace brix {

enum class BatchKind : uint8_t {
  Shadows,
  Quads,
  Paths,
  Underlines,
  MonochromeSprites,
  SubpixelSprites,
  PolychromeSprites,
  Surfaces,
  NativeViews,
};

// A run of one kind's records, start..end of its vector, that one instanced draw can take.
struct PrimitiveBatch {
  BatchKind kind = BatchKind::Quads;
  size_t start = 0;
  size_t end = 0;
  AtlasTextureId texture_id;  // sprite batches: the atlas texture all of them sample

  // The renderer's annotation text for the batch.
  std::string describe() const;
  friend bool operator==(const PrimitiveBatch&, const PrimitiveBatch&) = default;
};

// Merges a finished scene's kind vectors into batches in draw order.
class BatchIterator {
 public:
  explicit BatchIterator(const Scene& scene);
  std::optional<PrimitiveBatch> next();

 private:
  static constexpr uint32_t kExhausted = 0xFFFFFFFF;
  uint32_t next_order(size_t kind) const;
  size_t run_end(size_t kind, uint32_t limit_order, size_t limit_kind) const;

  const Scene& scene_;
  const NativeViewPlacements* placements_;
  size_t cursors_[kPrimitiveKinds] = {};
};

// The path pipeline's lists for one frame.
struct PathBatch {
  std::vector<PathPaint> paints;
  std::vector<PathCurve> curves;
  std::vector<PathTile> tiles;

  void push(const Path& path);
};

// 1/p for the least power of two p above min(count, 2^24 - 1); 1 for no records.
float depth_step_for_count(size_t count);

}  // namespace brix
