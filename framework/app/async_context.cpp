/*
 * Passes a display change on to the window inside an App update, and does nothing once the App is
 * gone.
 */
#include "framework/app/async_context.h"

#include "framework/window/window.h"

namespace brix {

void AsyncWindowContext::update_for_display_change(base::SourceLocation at) const {
  std::shared_ptr<AppCell> cell = app_.app().lock();
  if (!cell) return;
  AppMut app = cell->borrow_mut(at);
  app->update([this](App& app) { Window::display_changed(window_, app); });
}

}  // namespace brix
