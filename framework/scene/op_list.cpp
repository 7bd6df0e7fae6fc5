#include "framework/scene/op_list.h"

#include <cstdlib>
#include <memory>
#include <type_traits>
#include <utility>

namespace brix {
namespace {

// Entries are never ended: a path's share is given back through its handle, and every
// other kind of entry must own nothing.
template <class T>
constexpr bool owns_nothing = std::is_trivially_destructible_v<T>;
static_assert(owns_nothing<Shadow> && owns_nothing<Quad> && owns_nothing<Underline> &&
              owns_nothing<MonochromeSprite> && owns_nothing<SubpixelSprite> && owns_nothing<PolychromeSprite> &&
              owns_nothing<Surface> && owns_nothing<NativeView> && owns_nothing<PushLayer> &&
              owns_nothing<PopLayer> && owns_nothing<RoundedClipOp>);

}  // namespace

OpList::OpList(OpList&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      visible_(std::exchange(other.visible_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      path_geometries_(std::move(other.path_geometries_)) {
  other.path_geometries_.clear();
}

OpList& OpList::operator=(OpList&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    visible_ = std::exchange(other.visible_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    path_geometries_ = std::move(other.path_geometries_);
    other.path_geometries_.clear();
  }
  return *this;
}

OpList::~OpList() { release(); }

void OpList::release() {
  clear();
  std::allocator<SceneOp>().deallocate(data_, capacity_);
  std::allocator<SceneBounds>().deallocate(visible_, capacity_);
  data_ = nullptr;
  visible_ = nullptr;
  capacity_ = 0;
}

void OpList::clear() {
  for (void* geometry : path_geometries_) Rc<PreparedPath>::release_handle(geometry);
  path_geometries_.clear();
  size_ = 0;
}

SceneOp* OpList::allocate(size_t capacity) { return std::allocator<SceneOp>().allocate(capacity); }

void OpList::move_into(SceneOp* storage, size_t capacity) {
  // The moved-from entries own nothing any more: their paths' shares moved with them.
  std::uninitialized_move(data_, data_ + size_, storage);
  std::allocator<SceneOp>().deallocate(data_, capacity_);
  data_ = storage;
  SceneBounds* visible = std::allocator<SceneBounds>().allocate(capacity);
  std::uninitialized_copy(visible_, visible_ + size_, visible);
  std::allocator<SceneBounds>().deallocate(visible_, capacity_);
  visible_ = visible;
  capacity_ = capacity;
}

void OpList::set_order(size_t index, uint32_t order) {
  if (index >= size_) std::abort();
  if (auto* primitive = std::get_if<Primitive>(data_ + index)) brix::set_order(*primitive, order);
}

const SceneOp& OpList::at(size_t index) const {
  if (index >= size_) std::abort();
  return data_[index];
}

}  // namespace brix
