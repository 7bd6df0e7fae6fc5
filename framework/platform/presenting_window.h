#pragma once

#include <memory>

namespace brix {

class CompositionPresenter;
class PlatformAtlas;

// What a platform window that draws offers the framework's window besides the platform
// window's own operations: where its frames are presented, and the atlas its sprites are
// cut from. A platform window without it shows nothing.
class PresentingWindow {
 public:
  virtual ~PresentingWindow() = default;
  virtual std::shared_ptr<CompositionPresenter> presenter() = 0;
  virtual std::shared_ptr<PlatformAtlas> sprite_atlas() = 0;
};

}  // namespace brix
