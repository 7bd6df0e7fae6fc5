/*
 * Prepares what set_widget_visible works on: a test app with a theme and a registered store over
 * the base fixture's shared state. Tests then change the visibility with show() and look at the
 * outcome with read().
 */
#pragma once

// The widget window over a UI store on the framework's test platform, whose windows answer
// with a native handle as the real ones do.

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "framework/testing/recording_atlas.h"
#include "framework/testing/test_app.h"
#include "kit/theme/theme.h"
#include "src/ui/state/store_test_support.h"
#include "src/ui/state/ui_store.h"
#include "src/ui/widget/widget_window.h"

namespace kivora::widget_host::testing {

inline constexpr uint64_t kNativeWidgetWindow = 77;

class WidgetWindowTest : public ui::state::testing::StoreTest {
 protected:
  // The base's SetUp() and start() come first, because the store is created over shared.
  void SetUp() override {
    StoreTest::SetUp();
    start();
    test.platform->set_window_sprite_atlas(std::make_shared<brix::testing::RecordingAtlas>());
    brix::AppMut app = test.borrow();
    app->update([&](brix::App& app) {
      brix_kit::Theme::install_default(app);
      store = ui::state::create_ui_store(app, shared);
    });
  }
  // The native handle is given after the opening, in time for a later closing to read it. The list
  // is empty if no window could be opened, and then there is nothing to mark.
  void show(bool visible) {
    brix::AppMut app = test.borrow();
    app->update([&](brix::App& app) { set_widget_visible(shared, visible, app); });
    if (visible && !test.platform->windows().empty())
      test.platform->windows().back()->native_handle = kNativeWidgetWindow;
  }
  const ui::state::UiStore& read() {
    brix::AppMut app = test.borrow();
    return app->read_entity(*store);
  }

  // Declared before store, so that the entity is released before its app.
  brix::testing::TestApp test;
  std::optional<brix::Entity<ui::state::UiStore>> store;
};

}  // namespace kivora::widget_host::testing
