#pragma once

// What the Custom page's tests share: the shared context over real files with the channel the
// test reads (state/store_test_support.h), a window in the app's light palette to build in,
// and a click run on a built element as the keyboard gives it.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/elements/div/div.h"
#include "src/app/custom_view.h"
#include "src/ui/components/component_test_support.h"
#include "src/ui/state/store_test_support.h"

namespace kivora::ui::settings::testing {

// Whether the element takes clicks: a disabled control has no listener.
inline bool clickable(brix::Div* element) {
  return element != nullptr && element->interactivity().click_listeners &&
         !element->interactivity().click_listeners->empty();
}

// Runs the element's click listeners, as Enter on it would.
inline void click(brix::Div* element, brix::Window& window, brix::App& app) {
  ASSERT_TRUE(clickable(element));
  for (const brix::ClickListener& listener : *element->interactivity().click_listeners)
    (*listener)(brix::ClickEvent{brix::KeyboardClick{}}, window, app);
}

class CustomTest : public state::testing::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    start();
    window.emplace(0, [](brix::Window&, brix::App&) { return brix::AnyElement(brix::div()); });
  }
  void TearDown() override {
    window.reset();
    StoreTest::TearDown();
  }

  using Inspect = std::function<void(const brix::AnyElement&, brix::Window&, brix::App&)>;
  // Builds the element in a frame of the window and hands it over with the window and the
  // App, so that the inspection can click what it finds.
  void build_in_frame(const std::function<brix::AnyElement(brix::Window&, brix::App&)>& build, const Inspect& inspect) {
    brix::Window* in = nullptr;
    brix::App* app_in = nullptr;
    components::testing::inspect_built(
        *window,
        [&](brix::Window& w, brix::App& app) {
          in = &w;
          app_in = &app;
          return build(w, app);
        },
        [&](const brix::AnyElement& built) { inspect(built, *in, *app_in); });
  }

  std::optional<components::testing::PaletteWindow> window;
  const ThemeColors colors = components::testing::dark_or_light(0);
};

inline app::CustomSourceRow source_choice(int64_t id, const char* title) {
  app::CustomSourceRow choice;
  choice.id = id;
  choice.title = brix::SharedString(title);
  return choice;
}

}  // namespace kivora::ui::settings::testing
