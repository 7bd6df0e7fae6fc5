// The window's side of accessibility: what the platform's accessibility service calls (its
// first tree, tools' actions, its going away), the tree each frame hands over, and the
// window's own handling of a click or focus a tool asks for.
#include <fmt/format.h>

#include "base/log.h"
#include "base/log_failure.h"
#include "framework/app/app.h"
#include "framework/app/async_context.h"
#include "framework/scheduler/async.h"
#include "framework/window/window.h"
#include "framework/window/window_log_target.h"
#include "host/a11y/adapter.h"

namespace brix {
namespace {

// The service may call at any moment, the App busy or not: the window's part waits for a
// main-thread task, in an update of the window.
Async<void> on_window_later(AsyncWindowContext context, std::string what,
                            base::UniqueFunction<void(Window&, App&)> act) {
  base::log_failure(kWindowLog, fmt::format("{}{}", what, context.window_id()),
                    context.update_window([&](AnyView, Window& window, App& app) { act(window, app); }));
  co_return;
}

void later(const AsyncWindowContext& context, const char* what, base::UniqueFunction<void(Window&, App&)> act) {
  context.foreground_executor().spawn(on_window_later(context, what, std::move(act))).detach();
}

class ToolActivation final : public host::a11y::ActivationHandler {
 public:
  ToolActivation(std::shared_ptr<std::atomic<bool>> requested, AsyncWindowContext context,
                 host::a11y::TreeUpdate initial)
      : requested_(std::move(requested)), context_(std::move(context)), initial_(std::move(initial)) {}

  std::optional<host::a11y::TreeUpdate> request_initial_tree() override {
    LOG_INFO(kWindowLog, "Accessibility activated");
    requested_->exchange(true);
    // The next draw builds the tree and sends it.
    later(context_, "handling accessibility activation for window ", [](Window& window, App&) { window.refresh(); });
    return initial_;
  }

 private:
  std::shared_ptr<std::atomic<bool>> requested_;
  AsyncWindowContext context_;
  host::a11y::TreeUpdate initial_;
};

class ToolActions final : public host::a11y::ActionHandler {
 public:
  explicit ToolActions(AsyncWindowContext context) : context_(std::move(context)) {}

  void do_action(const host::a11y::ActionRequest& request) override {
    later(context_, "handling accessibility action for window ",
          [request](Window& window, App& app) { window.perform_a11y_action(request, app); });
  }

 private:
  AsyncWindowContext context_;
};

}  // namespace

void Window::install_accessibility(App& app) {
  AsyncWindowContext context(id(), app.async_handle());
  A11yNode root;
  root.role = host::a11y::Role::window;
  if (a11y_->title()) root.name = std::string(a11y_->title()->view());
  host::a11y::TreeUpdate initial{{{0, std::move(root)}}, A11yNodeId{0}, 0};
  const std::shared_ptr<std::atomic<bool>>& requested = a11y_->requested();
  platform_window_->set_up_accessibility(std::make_shared<ToolActivation>(requested, context, std::move(initial)),
                                         std::make_unique<ToolActions>(context), [requested, context] {
                                           LOG_INFO(kWindowLog, "Accessibility deactivated");
                                           requested->exchange(false);
                                           later(context, "handling accessibility deactivation for window ",
                                                 [](Window& window, App&) { window.refresh(); });
                                         });
}

void Window::send_a11y_update() {
  host::a11y::TreeUpdate update = a11y_->finish_frame(paint_.viewport_size, paint_.scale_factor);
  // A tool that went away while the frame was drawn gets nothing.
  if (!a11y_->is_requested()) return;
  LOG_DEBUG(kWindowLog, "Sending a11y tree update: {} nodes", update.nodes.size());
  platform_window_->update_accessibility(std::move(update));
}

void Window::perform_a11y_action(const host::a11y::ActionRequest& request, App& app) {
  A11yTreeBuilder::ActionHandlers handlers = a11y_->take_action_handlers(request.target);
  bool handled = false;
  for (auto& [action, handler] : handlers) {
    if (action != request.action) continue;
    handler(request, *this, app);
    handled = true;
  }
  a11y_->put_back_action_handlers(request.target, std::move(handlers));
  if (handled) return;
  switch (request.action) {
    case A11yAction::click: {
      std::optional<Point<Pixels>> point = accessibility_action_point(a11y_->bounds_of(request.target));
      if (!point) return;
      dispatch_input(MouseDownEvent{MouseButton::Left, *point, {}, 1}, app);
      dispatch_input(MouseUpEvent{MouseButton::Left, *point, {}, 1}, app);
      return;
    }
    case A11yAction::focus: {
      std::optional<FocusId> focus = a11y_->focus_for(request.target);
      if (!focus) return;
      if (std::optional<FocusHandle> handle = FocusHandle::for_id(*focus, focus_map_)) this->focus(*handle, app);
      return;
    }
  }
}

void Window::set_title(std::string_view title) {
  platform_window_->set_title(title);
  a11y_->set_title(SharedString(title));
}

}  // namespace brix
