#pragma once

// The click handlers of the buttons that act on the coordinator: each sends one command, as
// often as it fires, and touches no view. A handler without the shared context sends nothing;
// a command sent after the coordinator ended is dropped.

#include <cstdint>
#include <memory>

#include "framework/elements/div/listeners.h"
#include "framework/support/shared_string.h"
#include "src/app/app_command.h"

namespace kivora::app {
struct AppShared;
}

namespace kivora::ui::components {

class CommandClick {
 public:
  CommandClick(std::shared_ptr<app::AppShared> shared, app::AppCommand command)
      : shared_(std::move(shared)), command_(std::move(command)) {}

  void operator()(const brix::ClickEvent&, brix::ElementWindow&, brix::App&) const { send(); }
  void send() const;

 private:
  std::shared_ptr<app::AppShared> shared_;
  app::AppCommand command_;
};

// "Refresh now" on the General and the Feeds page.
CommandClick refresh_now_click(std::shared_ptr<app::AppShared> shared);
CommandClick sign_in_click(std::shared_ptr<app::AppShared> shared);
CommandClick cancel_sign_in_click(std::shared_ptr<app::AppShared> shared);
CommandClick sign_out_click(std::shared_ptr<app::AppShared> shared);
// "Refresh now" of the custom subscriptions' catalogue.
CommandClick reload_account_click(std::shared_ptr<app::AppShared> shared);
// "Subscribe selected".
CommandClick subscribe_selected_click(std::shared_ptr<app::AppShared> shared);
// A subscription row's "Pause" or "Resume": a paused row (showing "Resume") resumes it.
CommandClick pause_or_resume_click(std::shared_ptr<app::AppShared> shared, int64_t subscription, bool paused);
CommandClick delete_subscription_click(std::shared_ptr<app::AppShared> shared, int64_t subscription);
// A dot of the widget's strip: shows that wallpaper.
CommandClick show_wallpaper_click(std::shared_ptr<app::AppShared> shared, const brix::SharedString& item);

}  // namespace kivora::ui::components
