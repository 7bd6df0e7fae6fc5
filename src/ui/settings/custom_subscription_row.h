#pragma once

// One of the member's custom subscriptions on the Custom page: its favicon, title and badges
// (format, cost, status) and its controls (whether this computer shows it, pause or resume,
// delete). What it shows is the view data's; what it does goes to the UI store or the
// coordinator, whose next view data shows the change.

#include <cstdint>
#include <memory>

#include "framework/elements/div/div.h"
#include "src/app/custom_view.h"
#include "src/ui/theme/theme_colors.h"

namespace brix {
class App;
class Window;
}  // namespace brix

namespace kivora::app {
struct AppShared;
struct UiSnapshot;
}  // namespace kivora::app

namespace kivora::ui::settings {

// The badge of a subscription's status: its text and tone.
struct StatusBadge {
  const char* label;
  const char* tone;
};
StatusBadge custom_status_badge(uint32_t status);

// Without the shared context the controls do nothing.
brix::Div custom_subscription_row(const app::CustomSubscriptionRow& entry, const ThemeColors& colors, uint8_t language,
                                  const std::shared_ptr<app::AppShared>& shared, const app::UiSnapshot& snapshot,
                                  brix::Window& window, brix::App& app);

}  // namespace kivora::ui::settings
