// The designer page's source chips and preset block on a private X server, against the demo
// service's bundle: a test window of their own shows them for the designer in use, the pointer
// opens a chip's flyout and toggles its source, the keyboard makes, renames and deletes a
// preset; config.json and the tray's preset menu follow.
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/app/app.h"
#include "framework/app/context.h"
#include "framework/window/view.h"
#include "framework/window/window.h"
#include "framework_windows/testing/run_loop_until.h"
#include "framework_windows/testing/x_server_app_test.h"
#include "framework_windows/window.h"
#include "host/win/window.h"
#include "kit/layout/flex.h"
#include "kit/layout/style_ops.h"
#include "kit/window/open_window.h"
#include "lib/json/json.h"
#include "src/app/app_shared.h"
#include "src/app/tray_model.h"
#include "src/app/ui_snapshot.h"
#include "src/feeds/sync/read_bundle.h"
#include "src/ui/settings/settings_view.h"
#include "src/ui/settings/source_chips.h"
#include "src/ui/settings/source_flyout.h"
#include "src/ui/settings/source_presets.h"
#include "src/ui/state/source_actions.h"
#include "src/ui/state/store_test_support.h"
#include "src/ui/state/ui_store.h"
#include "src/ui/theme/apply_theme.h"
#include "src/ui/theme/theme_colors.h"
#include "tools/demo_service/documents.h"

namespace settings_render {
namespace {

namespace settings = kivora::ui::settings;
namespace state = kivora::ui::state;
using brix_windows::testing::run_loop_until;

constexpr float kPadding = 20;
constexpr float kWidth = 640;
constexpr float kChipHeight = 38;
constexpr float kChipGap = 8;
constexpr float kChipWidth = (kWidth - 2 * kPadding - kChipGap) / 2;

// The chips of the designer in use in two columns, and the preset block under them, as the
// designer's page places them.
struct DesignerPiecesView {
  brix::Entity<state::UiStore> store;
  brix::Entity<settings::SettingsView> settings;
  std::vector<brix::Subscription> watches;
  // What the last frame drew: keys typed go to what the window has drawn.
  settings::PresetEditor drawn_editor = settings::PresetEditor::Closed;
  size_t drawn_presets = 0;

  brix::AnyElement render(brix::Window& window, brix::Context<DesignerPiecesView>& cx) {
    brix::App& app = cx.app();
    const kivora::app::UiSnapshot snapshot = app.read_entity(store).snapshot;
    (void)app.read_entity(settings);
    const kivora::ui::ThemeColors colors = kivora::ui::system_theme_colors(app);
    std::vector<kivora::app::SourceRow> sources;
    for (const kivora::app::SourceRow& row : snapshot.designer_sources)
      if (row.designer.view() == snapshot.current_designer.view()) sources.push_back(row);
    brix::Div column = brix_kit::v_flex();
    brix_kit::set_size(column.style(), brix::Length::fraction(1), brix::Length::fraction(1));
    brix_kit::set_padding(column.style(), brix::Pixels(kPadding), brix::Pixels(kPadding));
    brix_kit::set_gap(column.style(), brix::Pixels(kChipGap));
    brix_kit::set_background(column.style(), colors.surface_background);
    app.update_entity(settings, [&](settings::SettingsView& view, brix::Context<settings::SettingsView>& scx) {
      drawn_editor = view.preset_editor;
      drawn_presets = snapshot.profiles.size();
      settings::sync_preset_select(view, snapshot, window, app);
      for (brix::AnyElement& row : settings::source_chip_row(sources, 2, view, true, colors, window, scx))
        column = std::move(column).child(std::move(row));
      column = std::move(column).child(brix::AnyElement(settings::source_preset_block(
          view, false, snapshot.profiles.size(), std::string(snapshot.active_profile_id.view()),
          snapshot.active_profile_name, snapshot.language, colors, window, scx)));
    });
    return brix::AnyElement(std::move(column));
  }
};

class DesignerPiecesX11Test : public brix_windows::testing::XServerAppTest<state::testing::StoreTest> {
 protected:
  void SetUp() override {
    state::testing::StoreTest::SetUp();
    XServerAppTest::SetUp();
    if (!ready()) return;
    auto document = json::json_parse_value(kivora::demo::bundle_json("http://127.0.0.1:9", "en", json::UtcTime::now()));
    ASSERT_TRUE(document.ok());
    state.thumb = kivora::sync::read_bundle(std::move(*document), "http://127.0.0.1:9/feeds/thumb.json");
    start();
    start_app();
    brix::AppMut app_mut = app->borrow_mut();
    state::create_ui_store(*app_mut, shared);
    app_mut->update([](brix::App& a) { kivora::ui::apply_theme(0, a); });
  }

  // What the coordinator would publish after a change, handed to the store.
  const kivora::app::UiSnapshot& republish() {
    kivora::app::publish_ui_snapshot(*shared);
    const kivora::app::UiSnapshot& snapshot = ui().snapshots.back();
    brix::AppMut a = app->borrow_mut();
    a->update_entity(state::UiStoreHandle::lookup(*a)->store,
                     [&](state::UiStore& s, brix::Context<state::UiStore>& cx) {
                       s.snapshot = snapshot;
                       cx.notify();
                     });
    return snapshot;
  }

  void open() {
    brix::AppMut a = app->borrow_mut();
    const brix::Entity<state::UiStore> store = state::UiStoreHandle::lookup(*a)->store;
    brix_kit::WindowOptions options;
    options.title = "designer pieces";
    options.bounds = brix::WindowBounds::windowed({{}, {brix::Pixels(kWidth), brix::Pixels(480)}});
    auto made = brix_kit::open_window(*a, std::move(options), [&](brix::Window& window, brix::App& inner) {
      settings_view.emplace(inner.new_entity<settings::SettingsView>([&](brix::Context<settings::SettingsView>& cx) {
        return settings::settings_view_new(store, shared, settings::SettingsPage::Designers, window, cx);
      }));
      pieces = inner.new_entity<DesignerPiecesView>([&](brix::Context<DesignerPiecesView>& cx) {
        DesignerPiecesView made{store, *settings_view, {}};
        made.watches.push_back(cx.observe(store, [](DesignerPiecesView&, brix::Entity<state::UiStore>,
                                                    brix::Context<DesignerPiecesView>& c) { c.notify(); }));
        made.watches.push_back(cx.observe(*settings_view, [](DesignerPiecesView&, brix::Entity<settings::SettingsView>,
                                                             brix::Context<DesignerPiecesView>& c) { c.notify(); }));
        return made;
      });
      return brix::AnyView::of(*pieces);
    });
    ASSERT_TRUE(made.ok()) << made.error().to_string();
    opened = *made;
  }

  const settings::SettingsView& view() { return app->borrow_mut()->read_entity(*settings_view); }
  // Waits until the window has drawn the block in that state with that many presets.
  bool drawn(settings::PresetEditor editor, size_t presets) {
    return run_loop_until([&] {
      const DesignerPiecesView& shown = app->borrow_mut()->read_entity(*pieces);
      return shown.drawn_editor == editor && shown.drawn_presets == presets;
    });
  }
  xcb_window_t surface() {
    xcb_window_t found = XCB_NONE;
    (void)app->borrow_mut()->update_window(opened->id, [&](brix::AnyView, brix::Window& w, brix::App&) {
      auto& native = dynamic_cast<brix_windows::WindowsWindow&>(w.platform_window());
      found = host::win::native_surface(native.state()->hwnd)->x_window;
    });
    return found;
  }

  void pointer_at(float x, float y) {
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(peer)).data->root;
    std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> at(
        xcb_translate_coordinates_reply(
            peer, xcb_translate_coordinates(peer, surface(), root, static_cast<int16_t>(x), static_cast<int16_t>(y)),
            nullptr),
        &std::free);
    ASSERT_TRUE(at);
    xcb_test_fake_input(peer, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, at->dst_x, at->dst_y, 0);
    xcb_flush(peer);
  }
  void press_button() {
    xcb_test_fake_input(peer, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(peer, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(peer);
  }
  // Keys of the server's evdev keymap.
  static constexpr uint8_t kTab = 23, kReturn = 36, kSpace = 65, kBackspace = 22;
  void key(uint8_t keycode) {
    xcb_test_fake_input(peer, XCB_KEY_PRESS, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(peer, XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(peer);
  }
  void type(std::string_view text) {
    // The lower-case letters of the evdev keymap's first rows, enough for the names typed.
    static constexpr std::string_view kLetters = "qwertyuiopasdfghjklzxcvbnm";
    static constexpr uint8_t kCodes[] = {24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 38, 39, 40,
                                         41, 42, 43, 44, 45, 46, 52, 53, 54, 55, 56, 57, 58};
    for (char c : text) key(c == ' ' ? kSpace : kCodes[kLetters.find(c)]);
  }
  std::vector<kivora::app::TrayPreset> tray_presets() {
    const std::vector<kivora::app::TrayMenuModel>& trays = ui().trays;
    return trays.empty() ? std::vector<kivora::app::TrayPreset>{} : trays.back().presets;
  }

  std::optional<brix::Entity<settings::SettingsView>> settings_view;
  std::optional<brix::Entity<DesignerPiecesView>> pieces;
};

TEST_F(DesignerPiecesX11Test, ChipsTogglePresetsComeAndGoAndTheConfigurationAndTrayFollow) {
  // The first demo designer with two open sources is the one in use.
  const kivora::app::UiSnapshot& first = republish();
  std::string designer;
  for (const kivora::app::DesignerCard& card : first.designers) {
    size_t open_sources = 0;
    for (const kivora::app::SourceRow& row : first.designer_sources)
      open_sources += row.designer.view() == card.name.view() && !row.locked;
    if (open_sources >= 2) {
      designer = std::string(card.name.view());
      break;
    }
  }
  ASSERT_FALSE(designer.empty());
  state::use_designer(*shared, designer);
  const kivora::app::UiSnapshot shown = republish();
  std::vector<kivora::app::SourceRow> chips;
  for (const kivora::app::SourceRow& row : shown.designer_sources)
    if (row.designer.view() == designer) chips.push_back(row);
  ASSERT_FALSE(chips[0].locked);
  const std::string channel(chips[0].channel.view());
  open();

  // Pointing at the first chip opens its flyout, anchored on the chip.
  const float chip_x = kPadding + kChipWidth / 2, chip_y = kPadding + kChipHeight / 2;
  ASSERT_TRUE(run_loop_until([&] {
    pointer_at(chip_x, chip_y);
    return view().active_item_id && view().active_item_id->view() == channel && view().source_flyout;
  }));
  const brix::Bounds<brix::Pixels> anchor = *view().active_item_bounds;
  EXPECT_NEAR(anchor.origin.x.value, kPadding, 1);
  EXPECT_NEAR(anchor.origin.y.value, kPadding, 1);
  // Around the children: the chip's padding, within its 1 px borders.
  EXPECT_NEAR(anchor.size.width.value, kChipWidth - 2, 0.5);
  EXPECT_EQ(view().source_flyout->info.source_name.view(), chips[0].source_title.view());

  // A click flips the source in config.json and tells the coordinator.
  const std::string before = saved("selected_sources");
  sent();
  press_button();
  ASSERT_TRUE(run_loop_until([&] { return saved("selected_sources") != before; })) << before;
  EXPECT_EQ(saved("selected_sources").find(channel) != std::string::npos, !chips[0].subscribed)
      << before << " then " << saved("selected_sources");
  EXPECT_EQ(sent(), (std::vector<std::vector<uint8_t>>{{3, 0}}));
  republish();
  ASSERT_TRUE(drawn(settings::PresetEditor::Closed, 1));

  // New, a name with blanks around it, Enter: a preset of the trimmed name, active, in the
  // tray's menu.
  key(kTab);  // the preset picker
  key(kTab);  // New
  key(kReturn);
  ASSERT_TRUE(drawn(settings::PresetEditor::NamingNew, 1));
  type("  work  ");
  key(kReturn);
  ASSERT_TRUE(run_loop_until([&] { return saved("active_profile") == R"("work")"; }));
  EXPECT_EQ(view().preset_editor, settings::PresetEditor::Closed);
  EXPECT_EQ(tray_presets().back().id, "work");
  EXPECT_EQ(tray_presets().back().name, "work");
  EXPECT_TRUE(tray_presets().back().active);
  republish();

  // Rename: the input starts from the name; Save renames the active preset.
  ASSERT_TRUE(drawn(settings::PresetEditor::Closed, 2));
  key(kTab);
  key(kTab);
  key(kTab);  // Rename
  key(kReturn);
  ASSERT_TRUE(drawn(settings::PresetEditor::Renaming, 2));
  for (int i = 0; i < 4; ++i) key(kBackspace);
  type("evening");
  key(kReturn);
  ASSERT_TRUE(run_loop_until([&] { return tray_presets().size() == 2 && tray_presets().back().name == "evening"; }));
  EXPECT_NE(saved("profiles").find(R"("name":"evening")"), std::string::npos);
  republish();
  ASSERT_TRUE(drawn(settings::PresetEditor::Closed, 2));

  // Delete asks first; the confirming Delete removes the active preset.
  key(kTab);
  key(kTab);
  key(kTab);
  key(kTab);  // Delete, shown with two presets
  key(kReturn);
  ASSERT_TRUE(drawn(settings::PresetEditor::ConfirmingDelete, 2));
  key(kTab);  // the confirming Delete
  key(kReturn);
  ASSERT_TRUE(run_loop_until([&] { return tray_presets().size() == 1; }));
  EXPECT_EQ(view().preset_editor, settings::PresetEditor::Closed);
  EXPECT_EQ(saved("profiles").find("evening"), std::string::npos);
  EXPECT_EQ(saved("active_profile"), R"("default")");
}

}  // namespace
}  // namespace settings_render
