#include "src/ui/glue/preset_editor_clicks.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "framework/testing/test_app.h"
#include "framework/window/window.h"
#include "kit/input/input_state.h"
#include "src/ui/state/store_test_support.h"

namespace kivora::ui::glue {
namespace {

using brix_kit::InputState;

// The members of the settings view the editor's buttons reach.
struct EditorView {
  PresetEditor preset_editor = PresetEditor::Closed;
  brix::Entity<InputState> preset_name_input;
  brix::Entity<InputState> feed_url_input;
  std::shared_ptr<app::AppShared> shared;
  std::string renaming_preset;
};

// Drives one EditorView through the same click objects the buttons get. The base supplies the
// config, the shared context and the record of sent messages.
class PresetEditorClicksTest : public state::testing::StoreTest {
 protected:
  // A window with the view, and a store whose view data names the active preset.
  void open(std::shared_ptr<app::AppShared> context) {
    brix::AppMut app = test.borrow();
    store = app->new_entity<state::UiStore>([](brix::Context<state::UiStore>&) {
      state::UiStore made;
      made.snapshot.active_profile_id = "default";
      return made;
    });
    // import_typed_feed finds the store through this global handle, not through the view, so a
    // test can change import_busy without touching the view.
    app->set_global(state::UiStoreHandle{*store});
    // The inputs can be built only with a window at hand, so the view that owns them is made
    // inside the window's builder. It is also kept in the fixture, to be read and downgraded
    // later.
    handle = *app->open_window<EditorView>({}, [&](brix::Window& window, brix::App& app) {
      auto input = [&] {
        return app.new_entity<InputState>([&](brix::Context<InputState>& cx) { return InputState(window, cx); });
      };
      view = app.new_entity<EditorView>([&](brix::Context<EditorView>&) {
        return EditorView{PresetEditor::Closed, input(), input(), context, {}};
      });
      return *view;
    });
    // Observed only after the view exists, so that making it is not counted as a redraw.
    observer = app->observe(*view, [this](brix::Entity<EditorView>, brix::App&) { ++notified; });
  }

  // The click is taken by const reference so that a test can press one object several times, as a
  // button drawn once can be pressed repeatedly.
  template <class Click>
  void click(const Click& button) {
    brix::AppMut app = test.borrow();
    ASSERT_TRUE(app->update_window(handle.id, [&](brix::AnyView, brix::Window& window, brix::App& app) {
      button(brix::KeyboardClick{}, window, app);
    }));
  }

  // Sets the whole text at once, replacing what was there instead of adding to it. The update is
  // on the input's entity, so it does not add to the view's count.
  void type(const brix::Entity<InputState>& input, std::string text) {
    brix::AppMut app = test.borrow();
    ASSERT_TRUE(app->update_window(handle.id, [&](brix::AnyView, brix::Window& window, brix::App& app) {
      app.update_entity(input, [&](InputState& s, brix::Context<InputState>& cx) { s.set_value(text, window, cx); });
    }));
  }

  const EditorView& read() { return test.borrow()->read_entity(*view); }
  const InputState& name_input() {
    const brix::Entity<InputState> input = read().preset_name_input;
    return test.borrow()->read_entity(input);
  }
  // Focus is asked of the window, so this check goes through update_window, unlike the plain reads
  // above.
  bool name_input_focused() {
    brix::AppMut app = test.borrow();
    bool focused = false;
    EXPECT_TRUE(app->update_window(handle.id, [&](brix::AnyView, brix::Window& window, brix::App& app) {
      focused = app.read_entity(app.read_entity(*view).preset_name_input).is_focused(window);
    }));
    return focused;
  }
  brix::WeakEntity<EditorView> weak() const { return view->downgrade(); }

  // Declared before the handles and the subscription: members are destroyed in reverse order, so
  // those are released while the app still exists.
  brix::testing::TestApp test;
  std::optional<brix::Entity<state::UiStore>> store;
  std::optional<brix::Entity<EditorView>> view;
  brix::AnyWindowHandle handle;
  brix::Subscription observer;
  int notified = 0;
};

TEST_F(PresetEditorClicksTest, TheEditorsButtonsMoveItBetweenItsStates) {
  // The comma operator runs start() first and only then reads shared, so the view gets the context
  // as it is after the start.
  open((start(), shared));
  click(new_preset_click(weak(), 0));
  EXPECT_EQ(read().preset_editor, PresetEditor::NamingNew);
  EXPECT_EQ(name_input().text(), "");
  EXPECT_EQ(name_input().placeholder().view(), "Preset name");
  EXPECT_TRUE(name_input().caret_visible());
  EXPECT_TRUE(name_input_focused());

  type(read().preset_name_input, "typed");
  // Kept in a variable to be pressed twice. The name "Evening" was captured when the click was
  // built, so the second press brings it back over "Evening plus".
  auto rename = rename_preset_click(weak(), "evening", "Evening", 0);
  click(rename);
  EXPECT_EQ(read().preset_editor, PresetEditor::Renaming);
  EXPECT_EQ(name_input().text(), "Evening");
  type(read().preset_name_input, "Evening plus");
  click(rename);
  EXPECT_EQ(read().preset_editor, PresetEditor::Renaming) << "renaming twice";
  EXPECT_EQ(name_input().text(), "Evening") << "the second click replaces what was typed again";

  click(ask_delete_preset_click(weak()));
  EXPECT_EQ(read().preset_editor, PresetEditor::ConfirmingDelete);
  click(close_preset_editor_click(weak()));
  EXPECT_EQ(read().preset_editor, PresetEditor::Closed);
  // One request for each of the five presses: new, rename twice, ask to delete, cancel. The two
  // type() calls between them add none.
  EXPECT_EQ(notified, 5) << "each click redraws the view";
  EXPECT_TRUE(sent().empty());
}

TEST_F(PresetEditorClicksTest, SavingClosesTheEditorAndStoresOnlyANameTheEditorAskedFor) {
  open((start(), shared));
  struct Case {
    const char* name;
    std::function<void()> open_editor;
    std::string typed;
    std::string active_profile;  // as config.json holds it afterwards
  };
  // The cases share one config, so their order matters: the two that must store nothing come
  // first, while active_profile is still absent. In the deletion case the name is valid, but the
  // editor was not naming anything, so the save turns into mode None and "Late" is dropped.
  for (const Case& c : std::vector<Case>{
           {"a name of only blanks", [&] { click(new_preset_click(weak(), 0)); }, "   ", "(absent)"},
           {"asked to confirm a deletion", [&] { click(ask_delete_preset_click(weak())); }, "Late", "(absent)"},
           {"a new preset", [&] { click(new_preset_click(weak(), 0)); }, "  Late  ", R"("late")"},
       }) {
    c.open_editor();
    type(read().preset_name_input, c.typed);
    click(save_preset_click(weak()));
    EXPECT_EQ(read().preset_editor, PresetEditor::Closed) << c.name;
    EXPECT_EQ(name_input().text(), "") << c.name;
    // The value is compared as JSON text, hence the quotes in the expected "late", the id made
    // from the trimmed name "Late".
    EXPECT_EQ(saved("active_profile"), c.active_profile) << c.name;
  }
  // The row was drawn while the store's view data named the first preset as the active one.
  click(rename_preset_click(weak(), "default", "Late", 0));
  type(read().preset_name_input, "Later");
  click(save_preset_click(weak()));
  ASSERT_EQ(shared->config.copy().profiles.size(), 2u);
  EXPECT_EQ(shared->config.copy().profiles[0].name, "Later");
}

TEST_F(PresetEditorClicksTest, RenamingNamesThePresetRenameWasPressedForAfterASwitch) {
  open((start(), shared));
  state::create_profile(*shared, "Late");
  // Captures the id "late" in the click, which copies it into renaming_preset when pressed. The
  // save uses that id, so the switch below cannot redirect it.
  click(rename_preset_click(weak(), "late", "Late", 0));
  // The tray switches back to the first preset while the name is typed.
  state::switch_profile(*shared, "default");
  type(read().preset_name_input, "Evening");
  click(save_preset_click(weak()));
  const Config now = shared->config.copy();
  ASSERT_EQ(now.profiles.size(), 2u);
  // The first preset, active at the time of the save, keeps its empty name.
  EXPECT_EQ(now.profiles[0].name, "");
  EXPECT_EQ(now.profiles[1].name, "Evening");
}

TEST_F(PresetEditorClicksTest, WithoutTheSharedContextSavingOnlyClosesTheEditor) {
  // The start is still needed for the config that saved() reads, but the view itself gets a null
  // context, which save_preset_name passes on to commit_preset_name.
  start();
  open(nullptr);
  click(new_preset_click(weak(), 0));
  type(read().preset_name_input, "Late");
  click(save_preset_click(weak()));
  EXPECT_EQ(read().preset_editor, PresetEditor::Closed);
  EXPECT_EQ(name_input().text(), "");
  EXPECT_EQ(saved("active_profile"), "(absent)");
}

TEST_F(PresetEditorClicksTest, ImportSendsTheTrimmedAddressUnlessAnImportRuns) {
  open((start(), shared));
  const brix::Entity<InputState> input = read().feed_url_input;
  auto text = [&] { return test.borrow()->read_entity(input).text(); };
  // One click object serves all three presses, so the busy flag and the address must be read when
  // it is pressed, not when it is built.
  auto import = submit_feed_url_click(weak(), input);

  test.borrow()->update_entity(
      *store, [](state::UiStore& s, brix::Context<state::UiStore>&) { s.snapshot.import_busy = true; });
  type(input, "https://feeds.example/a.json");
  click(import);
  EXPECT_EQ(text(), "https://feeds.example/a.json") << "the address stays while an import runs";
  EXPECT_TRUE(sent().empty());

  test.borrow()->update_entity(
      *store, [](state::UiStore& s, brix::Context<state::UiStore>&) { s.snapshot.import_busy = false; });
  // With the import over, only the blank text can stop this press: commit_feed_url answers false
  // and nothing is sent.
  type(input, "   ");
  click(import);
  EXPECT_TRUE(sent().empty()) << "a blank address";

  type(input, " https://feeds.example/a.json\t");
  int before = notified;
  click(import);
  // The expected message is the byte 15 followed by the address byte by byte, without the leading
  // space and the trailing tab that were typed.
  std::vector<uint8_t> expected{15};
  for (char c : std::string_view("https://feeds.example/a.json")) expected.push_back(static_cast<uint8_t>(c));
  EXPECT_EQ(sent(), (std::vector<std::vector<uint8_t>>{expected}));
  EXPECT_EQ(text(), "");
  EXPECT_EQ(notified - before, 1);
}

TEST_F(PresetEditorClicksTest, AClickAfterTheViewWentChangesNothing) {
  open((start(), shared));
  // The second view shares the live view's input handles. If its click ran after all, start_typing
  // would give the shared name input a placeholder, which can be seen through the live view.
  const EditorView same_inputs{PresetEditor::Closed, read().preset_name_input, read().feed_url_input, shared, {}};
  std::optional<brix::Entity<EditorView>> other =
      test.borrow()->new_entity<EditorView>([&](brix::Context<EditorView>&) { return same_inputs; });
  auto gone = new_preset_click(other->downgrade(), 0);
  // Drops the only strong handle to the second view, leaving the click with a weak one that leads
  // nowhere.
  other.reset();
  click(gone);
  EXPECT_EQ(read().preset_editor, PresetEditor::Closed);
  EXPECT_EQ(name_input().placeholder().view(), "");
  EXPECT_EQ(notified, 0);
}

}  // namespace
}  // namespace kivora::ui::glue
