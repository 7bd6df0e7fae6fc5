#pragma once

// How the tests of the settings view's pieces build them: in a window of the test platform
// (800 × 600, the app's light palette), inside an update of a settings view of the window's
// App, so that their handlers act on that view as in the settings window.

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/app/context.h"
#include "src/ui/components/component_test_support.h"
#include "src/ui/settings/settings_view.h"
#include "src/ui/state/ui_store.h"

namespace kivora::ui::settings::testing {

class SettingsViewWindow {
 public:
  using Build = std::function<brix::AnyElement(SettingsView&, brix::Window&, brix::Context<SettingsView>&)>;

  SettingsViewWindow(std::function<void(SettingsView&)> prepare, Build build)
      : build_(std::move(build)),
        window_(0, [this](brix::Window& window, brix::App& app) { return built(window, app); }) {
    brix::AppMut app = window_.test.borrow();
    brix::Entity<state::UiStore> store = state::UiStoreHandle::lookup(*app)->store;
    settings_ = app->new_entity<SettingsView>([&](brix::Context<SettingsView>&) {
      SettingsView view(store, nullptr, SettingsPage::Designers);
      if (prepare) prepare(view);
      return view;
    });
  }
  ~SettingsViewWindow() { settings_.reset(); }

  const SettingsView& view() { return window_.test.borrow()->read_entity(*settings_); }
  // Changes the view as a handler would, then draws.
  void change(const std::function<void(SettingsView&)>& f) {
    window_.test.borrow()->update_entity(*settings_, [&](SettingsView& v, brix::Context<SettingsView>& cx) {
      f(v);
      cx.notify();
    });
    window_.draw();
  }
  // Every text of what the build makes now, depth first.
  std::vector<std::string> texts() {
    std::vector<std::string> found;
    components::testing::inspect_built(
        window_, [this](brix::Window& window, brix::App& app) { return built(window, app); },
        [&](const brix::AnyElement& element) { found = components::testing::texts(element); });
    return found;
  }
  bool shows(const std::string& text) {
    const std::vector<std::string> all = texts();
    return std::find(all.begin(), all.end(), text) != all.end();
  }
  components::testing::PaletteWindow& window() { return window_; }

 private:
  brix::AnyElement built(brix::Window& window, brix::App& app) {
    // The window's first frame comes before the view.
    if (!settings_) return brix::AnyElement(brix::div());
    return app.update_entity(
        *settings_, [&](SettingsView& view, brix::Context<SettingsView>& cx) { return build_(view, window, cx); });
  }

  Build build_;
  // Made before the window, which builds in its first frame.
  std::optional<brix::Entity<SettingsView>> settings_;
  components::testing::PaletteWindow window_;
};

}  // namespace kivora::ui::settings::testing
