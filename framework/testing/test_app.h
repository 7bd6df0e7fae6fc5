#pragma once

#include <memory>

#include "framework/app/app.h"
#include "framework/app/app_cell.h"
#include "framework/platform/test_platform.h"
#include "framework/window/window.h"

namespace brix::testing {

// An App over a TestPlatform, for tests that run on the test's thread.
struct TestApp {
  std::shared_ptr<TestPlatform> platform = std::make_shared<TestPlatform>();
  std::shared_ptr<AppCell> cell = App::create(platform);

  AppMut borrow() { return cell->borrow_mut(); }
  // Runs the main-thread tasks and background work that are ready.
  void run_until_parked() { platform->dispatcher()->run_until_parked(); }
  // Runs what is ready, then answers whether the window has anything to draw again: a view it
  // shows was notified.
  bool window_dirty_when_parked(const AnyWindowHandle& window) {
    run_until_parked();
    bool dirty = false;
    AppMut app = borrow();
    if (!app->update_window(window.id, [&](AnyView, Window& w, App&) { dirty = w.invalidator()->is_dirty(); })) {
      base::fatal("the window is gone");
    }
    return dirty;
  }
};

// The root view of test windows.
struct TestView {
  int value = 0;
};

// Opens a window whose root view is a new TestView; the window's platform side is the
// platform's latest window.
inline AnyWindowHandle open_test_window(App& app, WindowParams params = {}) {
  base::Result<AnyWindowHandle> opened = app.open_window<TestView>(std::move(params), [](Window&, App& app) {
    return app.new_entity<TestView>([](Context<TestView>&) { return TestView{}; });
  });
  if (!opened) base::fatal(opened.error().to_string());
  return *opened;
}

}  // namespace brix::testing
