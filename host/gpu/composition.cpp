#include "host/gpu/composition.h"

#include <algorithm>

#include "host/gpu/device.h"
#include "host/gpu/test_control.h"

namespace host::gpu {

namespace {

// Live objects of a list of weak references, dropping the dead ones.
template <class T>
std::vector<std::shared_ptr<T>> live(std::vector<std::weak_ptr<T>>& list) {
  std::erase_if(list, [](const std::weak_ptr<T>& weak) { return weak.expired(); });
  std::vector<std::shared_ptr<T>> out;
  for (const auto& weak : list) {
    if (auto object = weak.lock()) out.push_back(std::move(object));
  }
  return out;
}

}  // namespace

Status CompositionVisual::set_content(std::shared_ptr<SwapChain> content) {
  if (content && !content->for_composition()) return Status::invalid_arg;
  pending_.content = std::move(content);
  return Status::ok;
}

Status CompositionVisual::add_visual(const std::shared_ptr<CompositionVisual>& child, bool insert_above,
                                     const CompositionVisual* reference) {
  if (!child || child->parent_ != nullptr) return Status::invalid_arg;
  for (const CompositionVisual* up = this; up != nullptr; up = up->parent_) {
    if (up == child.get()) return Status::invalid_arg;
  }
  auto& children = pending_.children;
  auto at = insert_above ? children.begin() : children.end();
  if (reference != nullptr) {
    auto found = std::find_if(children.begin(), children.end(),
                              [&](const std::shared_ptr<CompositionVisual>& c) { return c.get() == reference; });
    if (found == children.end()) return Status::invalid_arg;
    at = insert_above ? found + 1 : found;
  }
  children.insert(at, child);
  child->parent_ = this;
  return Status::ok;
}

Status CompositionVisual::remove_visual(const CompositionVisual& child) {
  auto& children = pending_.children;
  auto found = std::find_if(children.begin(), children.end(),
                            [&](const std::shared_ptr<CompositionVisual>& c) { return c.get() == &child; });
  if (found == children.end()) return Status::invalid_arg;
  (*found)->parent_ = nullptr;
  children.erase(found);
  return Status::ok;
}

void CompositionVisual::remove_all_visuals() {
  for (const auto& child : pending_.children) child->parent_ = nullptr;
  pending_.children.clear();
}

CompositionDevice::CompositionDevice(std::shared_ptr<Device> device) : device_(std::move(device)) {}

Created<CompositionVisual> CompositionDevice::create_visual() {
  if (device_->removed_reason() != Status::ok) return {Status::device_removed, nullptr};
  if (auto fault = device_->test_control().take_fault(Call::create_composition_visual)) {
    return {fault->no_object ? Status::ok : fault->status, nullptr};
  }
  auto visual = std::make_shared<CompositionVisual>();
  visuals_.push_back(visual);
  return {Status::ok, std::move(visual)};
}

Created<CompositionRectangleClip> CompositionDevice::create_rectangle_clip() {
  if (device_->removed_reason() != Status::ok) return {Status::device_removed, nullptr};
  auto clip = std::make_shared<CompositionRectangleClip>();
  clips_.push_back(clip);
  return {Status::ok, std::move(clip)};
}

Created<CompositionTarget> CompositionDevice::create_target_for_window(std::shared_ptr<PresentTarget> window) {
  if (!window) return {Status::invalid_arg, nullptr};
  if (device_->removed_reason() != Status::ok) return {Status::device_removed, nullptr};
  if (auto fault = device_->test_control().take_fault(Call::create_composition_target)) {
    return {fault->no_object ? Status::ok : fault->status, nullptr};
  }
  auto target = std::make_shared<CompositionTarget>(base::PassKey<CompositionDevice>(), std::move(window));
  targets_.push_back(target);
  return {Status::ok, std::move(target)};
}

Status CompositionDevice::commit() {
  if (device_->removed_reason() != Status::ok) return Status::device_removed;
  if (auto fault = device_->test_control().take_fault(Call::composition_commit)) return fault->status;
  for (const auto& clip : live(clips_)) clip->committed_ = clip->pending_;
  for (const auto& visual : live(visuals_)) {
    visual->committed_ = visual->pending_;
    if (visual->committed_.content) visual->committed_.content->add_observer(weak_from_this());
  }
  for (const auto& target : live(targets_)) target->committed_root_ = target->pending_root_;
  return compose_targets(nullptr, {});
}

void CompositionDevice::content_presented(const SwapChain& content, std::span<const Rect> dirty_rects) {
  // A present has no way to report the window's failure; the next commit does.
  (void)compose_targets(&content, dirty_rects);
}

Status CompositionDevice::compose_targets(const SwapChain* content, std::span<const Rect> dirty_rects) {
  Status result = Status::ok;
  for (const auto& target : live(targets_)) {
    if (!target->committed_root_) continue;
    ComposedPicture picture = compose_visual_tree(*target->committed_root_);
    // The rest of the window still shows the previous picture of the same content only when
    // the window showed that content as it is before too.
    const bool shows_content_as_is =
        content && picture.pixels.empty() && picture.image.pixels == content->front().pixels;
    const bool partial = shows_content_as_is && target->shown_as_is_ == content->id();
    target->shown_as_is_ = shows_content_as_is ? content->id() : 0;
    Status shown = target->window_->present(picture.image, partial ? dirty_rects : std::span<const Rect>{});
    if (shown != Status::ok && result == Status::ok) result = shown;
  }
  return result;
}

Created<CompositionDevice> create_composition_device(std::shared_ptr<Device> device) {
  if (!device) return {Status::invalid_arg, nullptr};
  if (device->removed_reason() != Status::ok) return {Status::device_removed, nullptr};
  if (auto fault = device->test_control().take_fault(Call::create_composition_device)) {
    return {fault->no_object ? Status::ok : fault->status, nullptr};
  }
  return {Status::ok, std::make_shared<CompositionDevice>(std::move(device))};
}

}  // namespace host::gpu
