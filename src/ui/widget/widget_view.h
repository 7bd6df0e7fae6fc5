#pragma once

// The desktop widget's root view: the news of the current wallpaper over the desktop, a
// story panel while the pointer is over it, a bottom bar with the headline, a meta line and a
// strip of dots, one per recent wallpaper, and a preview card over the strip while a dot is
// hovered. Everything it shows comes from the UI store; it keeps only its scroll offsets and
// hover flags.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "framework/app/context.h"
#include "framework/app/subscription.h"
#include "framework/elements/element.h"
#include "framework/svg_renderer/decoded_image.h"
#include "src/ui/state/ui_store.h"

namespace brix {
class Window;
}

namespace kivora::ui::widget {

inline constexpr float kWidgetWidth = 440;
inline constexpr float kWidgetHeight = 480;

class WidgetView {
 public:
  // Renders again whenever the store is notified.
  WidgetView(brix::Entity<state::UiStore> store, std::shared_ptr<app::AppShared> shared,
             brix::Context<WidgetView>& context);

  brix::AnyElement render(brix::Window& window, brix::Context<WidgetView>& context);

  brix::Entity<state::UiStore> store;
  std::shared_ptr<app::AppShared> shared;
  // Opens the settings window; the headline of the missing-designer state calls it.
  std::function<void(brix::App&)> open_settings;
  size_t preview_index = 0;
  float dots_scroll = 0;
  float preview_x = 14;
  int32_t last_current_index = -1;
  bool headline_hovered = false;
  bool read_hovered = false;
  bool read_pressed = false;
  bool strip_hovered = false;

 private:
  // The store's backdrop as the image element takes it, made once per backdrop.
  const std::shared_ptr<const brix::DecodedImage>& backdrop_picture(const state::UiStore& store);

  brix::Subscription store_observation_;
  std::shared_ptr<const brix::DecodedImage> backdrop_picture_;
};

}  // namespace kivora::ui::widget
