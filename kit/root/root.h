#pragma once

#include <vector>

#include "framework/app/subscription.h"
#include "framework/elements/element.h"
#include "framework/window/any_view.h"

namespace brix {
class Window;
template <class T>
class Context;
}  // namespace brix

namespace brix_kit {

// A window's root view: the view it wraps, in the theme's background, font and text colour,
// with the layers that stand above it: dialogs (each over a dimmed backdrop) and
// notifications (a column at the top right). Tab and Shift+Tab move the focus through the
// window's tab stops.
class Root {
 public:
  // Made inside the new entity's creation: it listens for Tab in the window it is the root of.
  Root(brix::AnyView view, brix::Context<Root>& cx);

  const brix::AnyView& view() const { return view_; }
  // The dialog shows above everything until it is closed; the last opened is on top.
  void open_dialog(brix::AnyView dialog) { dialogs_.push_back(std::move(dialog)); }
  void close_dialog() {
    if (!dialogs_.empty()) dialogs_.pop_back();
  }
  size_t dialog_count() const { return dialogs_.size(); }
  void push_notification(brix::AnyView notification) { notifications_.push_back(std::move(notification)); }
  void dismiss_notifications() { notifications_.clear(); }
  size_t notification_count() const { return notifications_.size(); }

  brix::AnyElement render(brix::Window& window, brix::Context<Root>& cx);

 private:
  brix::AnyView view_;
  std::vector<brix::AnyView> dialogs_;
  std::vector<brix::AnyView> notifications_;
  brix::Subscription tab_navigation_;
};

}  // namespace brix_kit
