#pragma once

// A 64-bit fingerprint of everything a finished scene hands the renderer: its kind vectors
// with their orders, the batches, the operation list, the clip records, the animated
// sprites' positions and, recursively, every clip's sub-scene. Scene tests pin finished
// scenes with it.
#include <cstdint>
#include <type_traits>
#include <vector>

#include "framework/scene/batches.h"
#include "framework/scene/scene.h"

namespace brix::testing {

class SceneFingerprint {
 public:
  // Paths are told apart by their geometry's position in `geometries`, not its address.
  explicit SceneFingerprint(const std::vector<Rc<PreparedPath>>& geometries) : geometries_(geometries) {}

  uint64_t of(const Scene& scene) {
    add(scene);
    return hash_;
  }

 private:
  void bytes(const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) hash_ = (hash_ ^ p[i]) * 0x100000001b3ull;
  }
  template <class T>
  void value(const T& v) {
    static_assert(std::is_trivially_copyable_v<T>);
    bytes(&v, sizeof v);
  }

  size_t geometry_of(const Path& path) const {
    for (size_t i = 0; i < geometries_.size(); ++i) {
      if (path.geometry.get() == geometries_[i].get()) return i;
    }
    return geometries_.size();
  }

  void add(const Primitive& primitive) {
    value(primitive.index());
    std::visit(
        [&](const auto& record) {
          using T = std::decay_t<decltype(record)>;
          if constexpr (std::is_same_v<T, Path>) {
            value(record.paint);
            value(record.bounds);
            value(record.order);
            value(geometry_of(record));
          } else {
            value(record);
          }
        },
        primitive);
  }

  void add(const Scene& scene) {
    const_cast<Scene&>(scene).for_each_kind_vector([&](const auto& kind) {
      value(kind.size());
      for (const auto& record : kind) add(Primitive(record));
    });
    BatchIterator batches(scene);
    while (std::optional<PrimitiveBatch> batch = batches.next()) {
      value(batch->kind);
      value(batch->start);
      value(batch->end);
      value(batch->texture_id);
    }
    for (const SceneOp& op : scene.ops) {
      value(op.index());
      if (const Primitive* primitive = as_primitive(op)) add(*primitive);
    }
    for (const RoundedClipEntry& entry : scene.rounded_clips) {
      value(entry.parent.value_or(~uint64_t{0}));
      value(entry.start);
      value(entry.end);
      value(entry.clip);
    }
    for (const AnimatedSprite& sprite : scene.animated_sprites) value(sprite.sprite_index);
    for (const LayerTileRecord& record : scene.layer_tiles) {
      value(record.id);
      value(record.clear_color);
      if (!record.paint_states) continue;
      for (const PaintStateEntry& entry : *record.paint_states) {
        if (entry.state && entry.state->scene) add(*entry.state->scene);
      }
    }
  }

  const std::vector<Rc<PreparedPath>>& geometries_;
  uint64_t hash_ = 0xcbf29ce484222325ull;
};

}  // namespace brix::testing
