#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "framework_windows/directx_renderer/directx_renderer.h"

namespace brix_windows {

// Puts another view in the renderer's target slot for the time of a draw: a kept canvas, or
// a composition surface's swap chain. The renderer's own view goes back when the exchange
// ends, if the renderer still has its targets.
class TargetViewExchange {
 public:
  TargetViewExchange(std::optional<DirectXResources>& resources, std::shared_ptr<host::gpu::RenderTargetView> view)
      : resources_(resources) {
    if (!resources_) return;
    own_ = std::exchange(resources_->render_target_view, std::move(view));
    exchanged_ = true;
  }
  ~TargetViewExchange() { restore(); }
  TargetViewExchange(const TargetViewExchange&) = delete;
  TargetViewExchange& operator=(const TargetViewExchange&) = delete;

  // Puts the renderer's own view back now; answers the view that stood in for it.
  std::shared_ptr<host::gpu::RenderTargetView> restore() {
    if (!std::exchange(exchanged_, false) || !resources_) return nullptr;
    return std::exchange(resources_->render_target_view, std::move(own_));
  }

 private:
  std::optional<DirectXResources>& resources_;
  std::shared_ptr<host::gpu::RenderTargetView> own_;
  bool exchanged_ = false;
};

}  // namespace brix_windows
