#pragma once

// The settings window of the test platform over a real configuration (store_test_support.h),
// and the pieces of its pages built inside a frame's arena with the window's view, to read
// what they hold before any layout.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "framework/app/context.h"
#include "framework/testing/recording_atlas.h"
#include "framework/testing/test_app.h"
#include "framework/window/window.h"
#include "kit/root/root.h"
#include "src/ui/settings/settings_view.h"
#include "src/ui/settings/settings_window.h"
#include "src/ui/state/store_test_support.h"
#include "src/ui/state/ui_store.h"
#include "src/ui/theme/theme_colors.h"

namespace kivora::ui::settings::testing {

class SettingsViewTest : public state::testing::StoreTest {
 protected:
  // The window opens on the page, or where the settings window opens by itself.
  explicit SettingsViewTest(std::optional<SettingsPage> page = std::nullopt) : page_(page) {}

  void SetUp() override {
    StoreTest::SetUp();
    start();
    test.platform->set_window_sprite_atlas(std::make_shared<brix::testing::RecordingAtlas>());
    state::create_ui_store(*test.borrow(), shared);
    open_settings_window(shared, page_, {}, *test.borrow());
  }
  void TearDown() override {
    const std::vector<brix::WindowId> ids = test.borrow()->window_ids();
    for (brix::WindowId id : ids)
      (void)test.borrow()->update_window(id, [](brix::AnyView, brix::Window& w, brix::App&) { w.remove(); });
    test.run_until_parked();
    StoreTest::TearDown();
  }

  brix::WindowId window_id() {
    brix::AppMut app = test.borrow();
    return app->read_entity(state::UiStoreHandle::lookup(*app)->store).settings_window->id;
  }
  brix::Entity<SettingsView> view() {
    const brix::WindowId id = window_id();
    brix::AppMut app = test.borrow();
    std::optional<brix::Entity<SettingsView>> found;
    (void)app->update_window(id, [&](brix::AnyView root, brix::Window&, brix::App& a) {
      found = a.read_entity(*root.downcast<brix_kit::Root>()).view().downcast<SettingsView>();
    });
    return *found;
  }
  const SettingsView& read_view() {
    const brix::Entity<SettingsView> settings = view();
    return test.borrow()->read_entity(settings);
  }

  using Build =
      std::function<brix::AnyElement(SettingsView&, const ThemeColors&, brix::Window&, brix::Context<SettingsView>&)>;
  // Builds inside an update of the view in its window, and hands what was built to `inspect`
  // before the frame's arena is cleared.
  void build(const Build& build_element, const std::function<void(const brix::AnyElement&)>& inspect) {
    const brix::Entity<SettingsView> settings = view();
    const brix::WindowId id = window_id();
    brix::AppMut app = test.borrow();
    (void)app->update_window(id, [&](brix::AnyView, brix::Window& window, brix::App& a) {
      brix::ElementArenaScope arena(a.element_arena());
      a.update_entity(settings, [&](SettingsView& v, brix::Context<SettingsView>& cx) {
        const ThemeColors colors = system_theme_colors(a);
        brix::AnyElement built = build_element(v, colors, window, cx);
        inspect(built);
      });
      a.element_arena().clear();
    });
  }
  void update_view(const std::function<void(SettingsView&)>& change) {
    const brix::Entity<SettingsView> settings = view();
    test.borrow()->update_entity(settings, [&](SettingsView& v, brix::Context<SettingsView>&) { change(v); });
  }

  brix::testing::TestApp test;

 private:
  std::optional<SettingsPage> page_;
};

}  // namespace kivora::ui::settings::testing
