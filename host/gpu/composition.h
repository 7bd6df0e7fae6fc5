#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "base/pass_key.h"
#include "host/gpu/present_target.h"
#include "host/gpu/status.h"
#include "host/gpu/swap_chain.h"

// Composition: a retained tree of visuals that shows the pictures of composition swap chains
// at offsets, inside rectangle clips and at an opacity, stacked in child order, in a window.
// Changes wait for the device's commit; the window is composed again at each commit and at
// each present of a swap chain the committed tree shows. UI thread only.
namespace host::gpu {

class CompositionDevice;
class CompositionVisual;
class Device;
struct ComposedPicture;

class CompositionRectangleClip {
 public:
  // Edges in the clipped visual's own coordinates; an edge never set does not clip.
  void set_left(float value) { pending_.left = value; }
  void set_top(float value) { pending_.top = value; }
  void set_right(float value) { pending_.right = value; }
  void set_bottom(float value) { pending_.bottom = value; }

  struct Edges {
    float left = -std::numeric_limits<float>::infinity();
    float top = -std::numeric_limits<float>::infinity();
    float right = std::numeric_limits<float>::infinity();
    float bottom = std::numeric_limits<float>::infinity();
  };

 private:
  friend class CompositionDevice;
  friend ComposedPicture compose_visual_tree(const CompositionVisual& root);
  Edges pending_;
  Edges committed_;
};

class CompositionVisual {
 public:
  // The picture shown: a composition swap chain (invalid_arg for a window's), or none.
  Status set_content(std::shared_ptr<SwapChain> content);
  // Offsets move the visual's content and children; fractions round to whole pixels.
  void set_offset_x(float value) { pending_.offset_x = value; }
  void set_offset_y(float value) { pending_.offset_y = value; }
  void set_clip(std::shared_ptr<CompositionRectangleClip> clip) { pending_.clip = std::move(clip); }
  // Multiplies the visual's content and its children's; clamped to 0..1.
  void set_opacity(float value) { pending_.opacity = value; }

  // Adds a child. With a reference (one of the children) the child goes right above or below
  // it; without one, at the bottom when `insert_above`, else at the top. invalid_arg when the
  // child already has a parent, would contain this visual, or the reference is no child.
  Status add_visual(const std::shared_ptr<CompositionVisual>& child, bool insert_above,
                    const CompositionVisual* reference);
  Status remove_visual(const CompositionVisual& child);
  void remove_all_visuals();

  struct Properties {
    std::shared_ptr<SwapChain> content;
    float offset_x = 0;
    float offset_y = 0;
    std::shared_ptr<CompositionRectangleClip> clip;
    float opacity = 1;
    // Bottom first.
    std::vector<std::shared_ptr<CompositionVisual>> children;
  };

 private:
  friend class CompositionDevice;
  friend ComposedPicture compose_visual_tree(const CompositionVisual& root);
  Properties pending_;
  Properties committed_;
  const CompositionVisual* parent_ = nullptr;
};

class CompositionTarget {
 public:
  CompositionTarget(base::PassKey<CompositionDevice>, std::shared_ptr<PresentTarget> window)
      : window_(std::move(window)) {}
  // The visual the window shows, or none.
  void set_root(std::shared_ptr<CompositionVisual> root) { pending_root_ = std::move(root); }

 private:
  friend class CompositionDevice;
  std::shared_ptr<PresentTarget> window_;
  std::shared_ptr<CompositionVisual> pending_root_;
  std::shared_ptr<CompositionVisual> committed_root_;
  // The swap chain whose front picture the window shows as it is, by id; 0 for a composed one.
  uint64_t shown_as_is_ = 0;
};

class CompositionDevice final : public ContentObserver, public std::enable_shared_from_this<CompositionDevice> {
 public:
  explicit CompositionDevice(std::shared_ptr<Device> device);

  Created<CompositionVisual> create_visual();
  Created<CompositionRectangleClip> create_rectangle_clip();
  // A target that shows its root in `window`: an X window, or memory read back headless.
  Created<CompositionTarget> create_target_for_window(std::shared_ptr<PresentTarget> window);

  // Makes every change so far visible and composes each target. device_removed once the
  // graphics device is gone; a window's failure to show the picture is returned.
  Status commit();
  void content_presented(const SwapChain& content, std::span<const Rect> dirty_rects) override;

 private:
  // A window that shows `content`'s front picture as it is gets only the dirty rectangles.
  Status compose_targets(const SwapChain* content, std::span<const Rect> dirty_rects);

  std::shared_ptr<Device> device_;
  std::vector<std::weak_ptr<CompositionVisual>> visuals_;
  std::vector<std::weak_ptr<CompositionRectangleClip>> clips_;
  std::vector<std::weak_ptr<CompositionTarget>> targets_;
};

Created<CompositionDevice> create_composition_device(std::shared_ptr<Device> device);

// The picture a committed tree shows: from (0, 0) to the farthest right and bottom edge of
// any content it shows, premultiplied BGRA8, transparent black where nothing is drawn.
struct ComposedPicture {
  ImageView image;
  // The pixels `image` shows, unless the tree shows one picture as it is: then `image` is
  // that swap chain's, valid until its next present.
  std::vector<uint8_t> pixels;
};

// Draws the committed tree under `root`: each visual's content, then its children in order,
// at the summed offsets, inside every clip on the way, times the product of the opacities,
// over what was drawn before.
ComposedPicture compose_visual_tree(const CompositionVisual& root);

}  // namespace host::gpu
