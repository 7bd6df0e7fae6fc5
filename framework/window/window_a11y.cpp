// The window's side of accessibility: what the platform's accessibility service calls (its
// first tree, tools' actions, its going away), the tree each frame hands over, and the
// window's own handling of a click or focus a tool asks for.
#include <fmt/format.h>

#include "base/log.h"
#include "base/log_failure.h"
#include "framework/app/app.h"
#include "framework/app/async_context.h"
#include "framework/scheduler/async.h"
#include "framework/scheduler/channel.h"
#include "framework/window/window.h"
#include "framework/window/window_log_target.h"
#include "host/a11y/adapter.h"

namespace brix {
namespace {

// What a queue's task does with a message, in an update of the window.
template <class T>
using ToolMessageHandler = void (*)(const T&, Window&, App&);

// The service may call at any moment, on any thread, the App busy or not: its messages wait
// in a queue, and one task on the main thread handles them one at a time, in the order they
// came, each in an update of the window. The task ends when the service drops the queue or
// the window goes; it reaches the App only through the window's context, which the window
// holds, so that a task left waiting holds neither the App's executors nor the window.
template <class T>
Async<void> handle_tool_messages(ChannelReceiver<T> queue, std::weak_ptr<const AsyncWindowContext> window,
                                 const char* what, ToolMessageHandler<T> handle) {
  while (std::optional<T> message = co_await queue.next()) {
    std::shared_ptr<const AsyncWindowContext> context = window.lock();
    if (!context) co_return;
    base::log_failure(
        kWindowLog, fmt::format("{}{}", what, context->window_id()),
        context->update_window([&](AnyView, Window& window, App& app) { handle(*message, window, app); }));
  }
}

// The window holds the task too: dropping it cancels the wait.
template <class T>
ChannelSender<T> spawn_tool_queue(const std::shared_ptr<const AsyncWindowContext>& context, const char* what,
                                  ToolMessageHandler<T> handle, std::vector<Task<void>>& tasks) {
  auto [sender, receiver] = channel<T>();
  tasks.push_back(context->foreground_executor().spawn(
      handle_tool_messages<T>(std::move(receiver), std::weak_ptr<const AsyncWindowContext>(context), what, handle)));
  return std::move(sender);
}

template <class T>
void queue_tool_message(const ChannelSender<T>& queue, T message, const char* what, WindowId window) {
  if (queue.send(std::move(message))) {
    base::log_error(kWindowLog, fmt::format("{}{}", what, window), base::Error("the queue is closed"));
  }
}

// The next draw builds the tree and sends it, or stops doing so.
void refresh_for_tool(const Unit&, Window& window, App&) { window.refresh(); }

void perform_tool_action(const host::a11y::ActionRequest& request, Window& window, App& app) {
  window.perform_a11y_action(request, app);
}

class ToolActivation final : public host::a11y::ActivationHandler {
 public:
  ToolActivation(std::shared_ptr<std::atomic<bool>> requested, ChannelSender<Unit> queue, WindowId window,
                 host::a11y::TreeUpdate initial)
      : requested_(std::move(requested)), queue_(std::move(queue)), window_(window), initial_(std::move(initial)) {}

  std::optional<host::a11y::TreeUpdate> request_initial_tree() override {
    LOG_INFO(kWindowLog, "Accessibility activated");
    requested_->exchange(true);
    queue_tool_message(queue_, Unit{}, "queuing accessibility activation for window ", window_);
    return initial_;
  }

 private:
  std::shared_ptr<std::atomic<bool>> requested_;
  ChannelSender<Unit> queue_;
  WindowId window_;
  const host::a11y::TreeUpdate initial_;
};

class ToolActions final : public host::a11y::ActionHandler {
 public:
  ToolActions(ChannelSender<host::a11y::ActionRequest> queue, WindowId window)
      : queue_(std::move(queue)), window_(window) {}

  void do_action(const host::a11y::ActionRequest& request) override {
    queue_tool_message(queue_, request, "queuing accessibility action for window ", window_);
  }

 private:
  ChannelSender<host::a11y::ActionRequest> queue_;
  WindowId window_;
};

}  // namespace

void Window::install_accessibility(App& app) {
  a11y_context_ = std::make_shared<const AsyncWindowContext>(id(), app.async_handle());
  const std::shared_ptr<const AsyncWindowContext>& context = a11y_context_;
  A11yNode root;
  root.role = host::a11y::Role::window;
  if (a11y_->title()) root.name = std::string(a11y_->title()->view());
  host::a11y::TreeUpdate initial{{{0, std::move(root)}}, A11yNodeId{0}, 0};
  const std::shared_ptr<std::atomic<bool>>& requested = a11y_->requested();
  a11y_tasks_.clear();
  ChannelSender<Unit> activations =
      spawn_tool_queue<Unit>(context, "handling accessibility activation for window ", refresh_for_tool, a11y_tasks_);
  ChannelSender<host::a11y::ActionRequest> actions = spawn_tool_queue<host::a11y::ActionRequest>(
      context, "handling accessibility action for window ", perform_tool_action, a11y_tasks_);
  ChannelSender<Unit> deactivations =
      spawn_tool_queue<Unit>(context, "handling accessibility deactivation for window ", refresh_for_tool, a11y_tasks_);
  platform_window_->set_up_accessibility(
      std::make_shared<ToolActivation>(requested, std::move(activations), id(), std::move(initial)),
      std::make_unique<ToolActions>(std::move(actions), id()),
      [requested, deactivations = std::move(deactivations), window = id()] {
        LOG_INFO(kWindowLog, "Accessibility deactivated");
        requested->exchange(false);
        queue_tool_message(deactivations, Unit{}, "queuing accessibility deactivation for window ", window);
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
    case A11yAction::blur:
      blur(app);
      return;
  }
}

void Window::set_title(std::string_view title) {
  platform_window_->set_title(title);
  a11y_->set_title(SharedString(title));
}

}  // namespace brix
