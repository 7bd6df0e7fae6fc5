#pragma once

#include <memory>

#include "base/result.h"
#include "framework/composition/composition_surface.h"
#include "framework_windows/native_window_state.h"
#include "host/win/types.h"

// A native window's renderer and the presenter through which the framework's window draws.
namespace brix_windows {

class DirectXRenderer;
struct DirectXDevices;

// The renderer of the native window `hwnd` on the process's devices.
base::Result<std::unique_ptr<WindowRenderer>> make_window_renderer(host::win::WindowHandle hwnd,
                                                                   const DirectXDevices& devices,
                                                                   bool composition_disabled);
// The same over a renderer made already (a headless window's, or a test's).
std::unique_ptr<WindowRenderer> wrap_window_renderer(std::unique_ptr<DirectXRenderer> renderer);

// The framework window's presenter of a native window: each frame goes to the window's
// renderer, a failure is logged, and another frame is asked for.
class WindowPresenter final : public brix::CompositionPresenter {
 public:
  explicit WindowPresenter(std::weak_ptr<NativeWindowState> state) : state_(std::move(state)) {}
  void draw(const brix::Scene& scene) override;
  // A frame split among the surfaces of the window's composition tree.
  void present_via_composition(std::vector<brix::SurfaceSceneRanges> ranges, const brix::Scene& scene) override;
  base::Result<void> update_composition_tree(const std::vector<brix::CompositionSurfaceEntry>& entries) override;

 private:
  std::weak_ptr<NativeWindowState> state_;
};

}  // namespace brix_windows
