#include "framework/platform/test_platform.h"

namespace brix {

TestPlatform::TestPlatform()
    : dispatcher_(std::make_shared<TestDispatcher>()),
      background_(dispatcher_),
      foreground_(dispatcher_),
      text_system_(std::make_shared<HeadlessTextSystem>()),
      keyboard_mapper_(std::make_shared<PlatformKeyboardMapper>()) {}

std::unique_ptr<PlatformKeyboardLayout> TestPlatform::keyboard_layout() const {
  return std::make_unique<TestKeyboardLayout>(keyboard_layout_id_);
}

base::Result<std::unique_ptr<PlatformWindow>> TestPlatform::open_window(AnyWindowHandle handle, WindowParams params) {
  if (open_failure_) return base::Error(*std::exchange(open_failure_, std::nullopt));
  auto state = std::make_shared<TestWindowState>();
  state->handle = handle;
  state->bounds = params.bounds.value_or(WindowBounds::windowed({{Pixels(0), Pixels(0)}, {Pixels(800), Pixels(600)}}));
  state->display = params.display_id;
  state->params = std::move(params);
  state->tab_bar_visible = tab_bar_visible_;
  state->tabbed_windows = tabbed_windows_;
  state->presenter = presenter_;
  windows_.push_back(state);
  return std::unique_ptr<PlatformWindow>(std::make_unique<TestPlatformWindow>(std::move(state)));
}

}  // namespace brix
