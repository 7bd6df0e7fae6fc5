/*
 * Copies the caller's options into the framework's window parameters, then builds the view and
 * wraps it in a Root while the window is being created.
 */
#include "kit/window/open_window.h"

#include "framework/app/app.h"
#include "framework/app/context.h"
#include "framework/window/view.h"
#include "framework/window/window.h"
#include "kit/root/root.h"

namespace brix_kit {

base::Result<brix::AnyWindowHandle> open_window(brix::App& app, WindowOptions options,
                                                base::UniqueFunction<brix::AnyView(brix::Window&, brix::App&)> build) {
  brix::WindowParams params;
  params.bounds = options.bounds;
  params.min_size = options.min_size;
  params.movable = options.movable;
  params.resizable = options.resizable;
  params.minimizable = options.minimizable;
  params.focus = options.focus;
  // The callback holds options by reference, so it has to run before this function returns; build
  // is moved in and called through the mutable lambda.
  return app.open_window<Root>(
      std::move(params), [&options, build = std::move(build)](brix::Window& window, brix::App& app) mutable {
        if (!options.title.empty()) window.set_title(options.title);
        brix::AnyView view = build(window, app);
        return app.new_entity<Root>([&](brix::Context<Root>& cx) { return Root(std::move(view), cx); });
      });
}

}  // namespace brix_kit
