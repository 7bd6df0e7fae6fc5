#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <variant>
#include <vector>

#include "framework/scene/primitive.h"
#include "framework/scene/rounded_clip.h"

namespace brix {

struct PushLayer {
  SceneBounds bounds;  // carried for replay and emission; the layer's order comes from its content
};
struct PopLayer {};

// One entry of a scene's operation list: a primitive or a layer or rounded-clip marker.
using SceneOp = std::variant<Primitive, PushLayer, PopLayer, RoundedClipOp>;

inline const Primitive* as_primitive(const SceneOp& op) { return std::get_if<Primitive>(&op); }

// A scene's operation list. A frame holds about as many operations as primitives, and only
// the paths among them own anything (a share of their geometry). The list keeps those
// shares' handles aside, so that clearing it gives them back without touching any entry,
// instead of reaching each of the frame's operations once more just to end it; the entries
// are then overwritten unended. The storage stays allocated. An entry's kind and a path's
// geometry cannot be changed in place; only a primitive's order can.
//
// Beside each entry the list keeps the primitive's visible bounds where the scene computed
// them while recording it, so that the rounded-clip split, which inserts every primitive a
// second time, need not clip it again. Other entries keep empty bounds there: a recorded
// primitive is never invisible, so empty bounds only ever mean "not known".
class OpList {
 public:
  OpList() = default;
  OpList(OpList&& other) noexcept;
  OpList& operator=(OpList&& other) noexcept;
  OpList(const OpList&) = delete;
  OpList& operator=(const OpList&) = delete;
  ~OpList();

  template <class... Args>
  SceneOp& emplace_back(Args&&... args) {
    return emplace_visible(SceneBounds{}, std::forward<Args>(args)...);
  }
  // Appends a primitive whose visible bounds are `visible`.
  template <class... Args>
  SceneOp& emplace_visible(const SceneBounds& visible, Args&&... args) {
    if (size_ < capacity_) {
      return appended(::new (static_cast<void*>(data_ + size_)) SceneOp(std::forward<Args>(args)...), visible);
    }
    // The new entry is made before the old ones move, so it may be a copy of one of them.
    size_t capacity = capacity_ == 0 ? 64 : capacity_ * 2;
    SceneOp* storage = allocate(capacity);
    SceneOp* op = ::new (static_cast<void*>(storage + size_)) SceneOp(std::forward<Args>(args)...);
    move_into(storage, capacity);
    return appended(op, visible);
  }

  // Writes `order` into the primitive at `index`; a marker there is left alone.
  void set_order(size_t index, uint32_t order);
  // The entry at `index`; an index past the end stops the program.
  const SceneOp& at(size_t index) const;

  void clear();
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const SceneOp* data() const { return data_; }
  const SceneOp* begin() const { return data_; }
  const SceneOp* end() const { return data_ + size_; }
  const SceneOp& operator[](size_t index) const { return data_[index]; }
  const SceneOp& back() const { return data_[size_ - 1]; }
  // The visible bounds recorded with the entry at `index`; empty when not known.
  const SceneBounds& visible(size_t index) const { return visible_[index]; }

 private:
  static SceneOp* allocate(size_t capacity);
  // Moves the entries into `storage` and frees the old storage.
  void move_into(SceneOp* storage, size_t capacity);
  [[gnu::always_inline]] SceneOp& appended(SceneOp* op, const SceneBounds& visible) {
    if (const Primitive* primitive = as_primitive(*op); primitive && std::holds_alternative<Path>(*primitive)) {
      path_geometries_.push_back(std::get<Path>(*primitive).geometry.handle());
    }
    visible_[size_] = visible;
    ++size_;
    return *op;
  }
  void release();

  SceneOp* data_ = nullptr;
  SceneBounds* visible_ = nullptr;  // `capacity_` of them, beside the entries
  size_t size_ = 0;
  size_t capacity_ = 0;
  std::vector<void*> path_geometries_;  // the geometry share of each path entry
};

}  // namespace brix
