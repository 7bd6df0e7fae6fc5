#pragma once

#include <memory>
#include <type_traits>
#include <utility>

#include "base/panic.h"
#include "base/result.h"
#include "base/source_location.h"
#include "framework/app/app.h"
#include "framework/app/app_cell.h"
#include "framework/platform/window_id.h"
#include "framework/scheduler/executor.h"

namespace brix {

// The handle that tasks keep to reach the App later: a weak reference to its cell and the
// App's executors.
class AsyncApp {
 public:
  AsyncApp(std::weak_ptr<AppCell> app, BackgroundExecutor background, ForegroundExecutor foreground)
      : app_(std::move(app)), background_(std::move(background)), foreground_(std::move(foreground)) {}

  // Runs `f(App&)` inside an update. The App being gone, or already borrowed, is a broken
  // contract that ends the program.
  template <class F>
  decltype(auto) update(F&& f, base::SourceLocation at = base::SourceLocation::current()) const {
    std::shared_ptr<AppCell> cell = app_.lock();
    if (!cell) base::fatal("app was released before async operation completed", at);
    AppMut app = cell->borrow_mut(at);
    return app->update(std::forward<F>(f));
  }

  const std::weak_ptr<AppCell>& app() const { return app_; }
  const BackgroundExecutor& background_executor() const { return background_; }
  const ForegroundExecutor& foreground_executor() const { return foreground_; }

 private:
  std::weak_ptr<AppCell> app_;
  BackgroundExecutor background_;
  ForegroundExecutor foreground_;
};

// Runs `f(App&)`, which answers a Result<R>, under the App's mutable borrow, unless the
// App is released ("app was released"), busy (the borrow error) or quitting ("app is
// quitting").
template <class R, class F>
base::Result<R> enter_app(const std::weak_ptr<AppCell>& handle, F&& f, base::SourceLocation at) {
  std::shared_ptr<AppCell> cell = handle.lock();
  if (!cell) return base::Error("app was released");
  base::Result<AppMut> borrowed = cell->try_borrow_mut(at);
  if (!borrowed) return std::move(borrowed).error();
  App& app = **borrowed;
  if (app.quitting()) return base::Error("app is quitting");
  return f(app);
}

// The App handle that window code gives its callbacks and tasks.
class AsyncWindowContext {
 public:
  AsyncWindowContext(WindowId window, AsyncApp app) : window_(window), app_(std::move(app)) {}

  WindowId window_id() const { return window_; }
  const std::weak_ptr<AppCell>& app() const { return app_.app(); }
  const ForegroundExecutor& foreground_executor() const { return app_.foreground_executor(); }

  // Runs `f(AnyView, Window&, App&)` inside an update of the window, if the App can be
  // had: errors "app was released", the borrow error, "app is quitting" or "window not
  // found".
  template <class F>
  auto update_window(F&& f, base::SourceLocation at = base::SourceLocation::current()) const {
    using R = std::invoke_result_t<F&, AnyView, Window&, App&>;
    return enter<R>([&](App& app) { return app.update_window(window_, f); }, at);
  }

  // Runs `f(App&)` inside an update, with the same errors but for the window's.
  template <class F>
  auto update(F&& f, base::SourceLocation at = base::SourceLocation::current()) const {
    using R = std::invoke_result_t<F&, App&>;
    return enter<R>(
        [&](App& app) -> base::Result<R> {
          if constexpr (std::is_void_v<R>) {
            app.update(f);
            return {};
          } else {
            return app.update(f);
          }
        },
        at);
  }

  // The window's handling of a change of its display, inside an update. The App being
  // borrowed here is a broken contract; the App being gone does nothing.
  void update_for_display_change(base::SourceLocation at = base::SourceLocation::current()) const;

 private:
  template <class R, class F>
  base::Result<R> enter(F&& f, base::SourceLocation at) const {
    return enter_app<R>(app_.app(), std::forward<F>(f), at);
  }

  WindowId window_;
  AsyncApp app_;
};

}  // namespace brix
