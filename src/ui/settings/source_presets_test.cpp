/*
 * Builds the block in a test window for each editor state and looks up its controls by id, then
 * checks the delete question's wording and the picker's sync. The `controls` helper sets the state
 * on the view, draws the block with a fixed preset "Work" and returns what it found, so a test
 * compares one list per state. The picker test runs the sync three times on one snapshot, changing
 * it before the last run, and counts the picker's notifications in between.
 */
#include "src/ui/settings/source_presets.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "kit/select/select_state.h"
#include "src/app/ui_snapshot.h"
#include "src/core/i18n/translate.h"
#include "src/ui/components/component_test_support.h"
#include "src/ui/settings/settings_window_test_support.h"

namespace kivora::ui::settings {
namespace {

using components::testing::find_div;
using components::testing::texts;

// The box whose children hold the one with the id.
brix::Div* parent_of(const brix::AnyElement& element, const brix::ElementId& id) {
  brix::Div* div = components::testing::as_div(element);
  // An element that is not a box, such as the kit's input, ends the search of its branch.
  if (div == nullptr) return nullptr;
  for (const brix::AnyElement& child : div->children()) {
    // A child is compared before its own children are searched, so the direct parent is returned
    // and not a box further out. The starting element itself is not compared.
    if (brix::Div* inner = components::testing::as_div(child); inner && inner->id() == id) return div;
    if (brix::Div* found = parent_of(child, id)) return found;
  }
  return nullptr;
}

class SourcePresetsTest : public testing::SettingsViewTest {
 protected:
  // Which of the block's buttons and inputs it shows.
  std::vector<std::string> controls(PresetEditor editor, size_t presets, bool narrow = false) {
    // The block reads the editor state from the view, so it has to be set before the build. The
    // preset count is a plain argument and needs no matching presets in the store.
    update_view([&](SettingsView& v) { v.preset_editor = editor; });
    std::vector<std::string> shown;
    build(
        [&](SettingsView& v, const ThemeColors& colors, brix::Window& window, brix::Context<SettingsView>& cx) {
          return brix::AnyElement(source_preset_block(v, narrow, presets, "work", "Work", 0, colors, window, cx));
        },
        [&](const brix::AnyElement& block) {
          // The result follows the order of this list, not that on screen, and "name input" is
          // added last; the expected lists below rely on it.
          for (const char* id : {"preset-new-btn", "preset-rename-btn", "preset-delete-ask-btn", "preset-save-btn",
                                 "preset-cancel-btn", "preset-confirm-del-btn", "preset-cancel-del-btn"}) {
            if (find_div(block, brix::ElementId(id))) shown.emplace_back(id);
          }
          // The name input comes first in the row of the save button: 176 px wide, or sharing
          // a narrow row.
          if (brix::Div* row = parent_of(block, brix::ElementId("preset-save-btn"))) {
            brix::Div* input_box = components::testing::as_div(row->children()[0]);
            // A failed ASSERT leaves only this lambda; `controls` then still returns, with "name
            // input" missing from its list.
            ASSERT_TRUE(input_box);
            ASSERT_EQ(input_box->children().size(), 1u);
            EXPECT_FALSE(components::testing::as_div(input_box->children()[0])) << "the kit's input";
            if (narrow) {
              EXPECT_EQ(input_box->style().flex_grow, 1.0f);
            } else {
              EXPECT_EQ(input_box->style().size.width, brix::Length::pixels(176));
            }
            shown.emplace_back("name input");
          }
          const std::vector<std::string> all = texts(block);
          EXPECT_NE(std::find(all.begin(), all.end(), "Source preset"), all.end());
          if (editor == PresetEditor::ConfirmingDelete) {
            EXPECT_NE(std::find(all.begin(), all.end(), "Delete \"Work\"?"), all.end());
          }
        });
    return shown;
  }
};

// Counts 1 and 2 lie on either side of the limit for the Delete button. The rename case is also
// the narrow one, so each width rule of the input box is checked once.
TEST_F(SourcePresetsTest, TheRowFollowsTheEditorAndThePresetCount) {
  using V = std::vector<std::string>;
  EXPECT_EQ(controls(PresetEditor::Closed, 1), (V{"preset-new-btn", "preset-rename-btn"}));
  EXPECT_EQ(controls(PresetEditor::Closed, 2), (V{"preset-new-btn", "preset-rename-btn", "preset-delete-ask-btn"}));
  EXPECT_EQ(controls(PresetEditor::NamingNew, 2), (V{"preset-save-btn", "preset-cancel-btn", "name input"}));
  EXPECT_EQ(controls(PresetEditor::Renaming, 1, true), (V{"preset-save-btn", "preset-cancel-btn", "name input"}));
  EXPECT_EQ(controls(PresetEditor::ConfirmingDelete, 2), (V{"preset-confirm-del-btn", "preset-cancel-del-btn"}));
}

TEST_F(SourcePresetsTest, OnlyTheWordOfTheQuestionIsTranslated) {
  EXPECT_EQ(delete_preset_question(0, "Work"), "Delete \"Work\"?");
  const std::string japanese = delete_preset_question(2, "Work");
  EXPECT_NE(japanese.find(" \"Work\"?"), std::string::npos);
  // Searching backwards from position 0 can match only at the start, so this says that the
  // question begins with the translated word.
  EXPECT_EQ(japanese.rfind(std::string(i18n::tr(2, "Delete")), 0), 0u);
  // Guards the checks above: if the word had no translation, they would pass without proving
  // anything.
  EXPECT_NE(std::string(i18n::tr(2, "Delete")), "Delete");
}

TEST_F(SourcePresetsTest, ThePickerKeepsTheIdsItShowsAndIsLeftAloneWhenNothingChanged) {
  app::UiSnapshot snapshot;
  snapshot.profiles = {{"default", "Default", false}, {"work", "Work", true}};
  snapshot.profile_names = {"Default", "Work"};
  snapshot.active_profile_index = 1;
  auto sync = [&] {
    const brix::Entity<SettingsView> settings = view();
    const brix::WindowId id = window_id();
    // The application is borrowed for one sync only and released when the lambda returns; the
    // checks in between borrow it anew.
    brix::AppMut app = test.borrow();
    (void)app->update_window(id, [&](brix::AnyView, brix::Window& window, brix::App& a) {
      a.update_entity(
          settings, [&](SettingsView& v, brix::Context<SettingsView>&) { sync_preset_select(v, snapshot, window, a); });
    });
  };
  sync();
  EXPECT_EQ(read_view().preset_select_ids, (std::vector<std::string>{"default", "work"}));
  const ChoiceSelect select = *read_view().preset_select;
  auto& state = test.borrow()->read_entity(select);
  ASSERT_EQ(state.items().size(), 2u);
  EXPECT_EQ(state.items()[1].label.view(), "Work");
  EXPECT_EQ(state.selected_index(), std::optional<size_t>(1));

  // Watching starts after the first sync, so the notifications of filling the picker are not
  // counted.
  int notified = 0;
  brix::Subscription watch = test.borrow()->observe(select, [&](ChoiceSelect, brix::App&) { ++notified; });
  sync();
  EXPECT_EQ(notified, 0) << "the same names and choice";
  // Only the index changes here, which takes the path that sets the selection and leaves the items
  // alone.
  snapshot.active_profile_index = 0;
  sync();
  EXPECT_EQ(test.borrow()->read_entity(select).selected_index(), std::optional<size_t>(0));
}

}  // namespace
}  // namespace kivora::ui::settings
