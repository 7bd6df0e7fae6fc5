/*
 * Runs the source actions on a context over real files and checks what a call leaves behind: the
 * JSON in config.json, the commands on the coordinator's channel, and the snapshots and tray menus
 * posted to the UI. The fixture fills state and config, start() builds the context from them, and
 * sent() empties the channel at each read while ui() keeps adding to one record. A change that is
 * saved shows up as a command, a call that changes nothing as a snapshot.
 */
#include "src/ui/state/source_actions.h"

#include <gtest/gtest.h>

#include "src/ui/state/store_test_support.h"

namespace kivora::ui::state {
namespace {

using kivora::testing::sample_bundle;
using Commands = std::vector<std::vector<uint8_t>>;

class SourceActionsTest : public testing::StoreTest {
 protected:
  // start() hands state and config to the context, so a test that wants other values sets them
  // before calling it.
  void SetUp() override {
    StoreTest::SetUp();
    state.thumb = sample_bundle();
    config.designer = "ada";
  }
};

TEST_F(SourceActionsTest, AChannelSwitchedOnIsSavedAndRefreshesTheSources) {
  app::AppShared& context = start();
  set_channel(context, "a1", true);
  EXPECT_EQ(saved("subscriptions"), R"(["a1"])");
  EXPECT_EQ(saved("selected_sources"), R"(["news"])");
  // The bytes are those of command_bytes: the command's code 3, then its one-byte argument 0.
  EXPECT_EQ(sent(), (Commands{{3, 0}}));
  EXPECT_TRUE(ui().snapshots.empty()) << "the coordinator republishes after the command";
  EXPECT_EQ(ui().trays.size(), 1u);
}

TEST_F(SourceActionsTest, AMembersOnlyChannelWhileSignedOutOnlyRepublishes) {
  app::AppShared& context = start();
  set_channel(context, "a2", true);
  EXPECT_EQ(saved("subscriptions"), "(absent)");
  EXPECT_TRUE(sent().empty());
  // No command went out, so no refresh by the coordinator follows and the action posts the
  // snapshot itself.
  EXPECT_EQ(ui().snapshots.size(), 1u);
  EXPECT_EQ(ui().trays.size(), 1u);
}

TEST_F(SourceActionsTest, AGroupSwitchTakesTheGroupsChannels) {
  app::AppShared& context = start();
  set_group_channels(context, "ada", "", true);
  EXPECT_EQ(saved("subscriptions"), R"(["a1","a3"])") << "a2 needs a tier the account lacks";
  EXPECT_EQ(sent(), (Commands{{3, 0}}));
}

TEST_F(SourceActionsTest, ChoosingADesignerSubscribesItsChannels) {
  config.designer.reset();
  app::AppShared& context = start();
  use_designer(context, "bo");
  EXPECT_EQ(saved("designer"), R"("bo")");
  EXPECT_EQ(saved("subscriptions"), R"(["b1"])");
  // An unknown designer saves nothing: the one command below comes from "bo", the one snapshot
  // from this call.
  use_designer(context, "nobody");
  EXPECT_EQ(sent(), (Commands{{3, 0}}));
  EXPECT_EQ(ui().snapshots.size(), 1u);
}

TEST_F(SourceActionsTest, PresetsAreCreatedRenamedSwitchedAndDeleted) {
  app::AppShared& context = start();
  create_profile(context, "My Mix!");
  EXPECT_EQ(saved("active_profile"), R"("my_mix")");
  rename_profile(context, "my_mix", "Evening");
  switch_profile(context, "default");
  EXPECT_EQ(saved("active_profile"), R"("default")");
  switch_profile(context, "default");  // already active
  delete_profile(context, "my_mix");
  delete_profile(context, "default");  // the last one stays
  EXPECT_EQ(saved("profiles"),
            R"([{"id":"default","name":"","selected_sources":[],"designer_subscriptions":{"ada":[]}}])");
  // Six calls: four change something and send a command each, while the repeated switch and the
  // refused delete post a snapshot each; the tray is rebuilt for all six.
  EXPECT_EQ(sent(), (Commands{{3, 0}, {3, 0}, {3, 0}, {3, 0}}));
  EXPECT_EQ(ui().snapshots.size(), 2u);
  EXPECT_EQ(ui().trays.size(), 6u);
}

TEST_F(SourceActionsTest, TheSelectSwitchesByIndexAndIgnoresOnePastTheEnd) {
  app::AppShared& context = start();
  create_profile(context, "Two");
  sent();
  const std::vector<std::string> shown{"default", "two"};
  on_profile_select(shared, shown, 5);
  on_profile_select(shared, shown, 2);
  on_profile_select(shared, shown, std::nullopt);
  on_profile_select(nullptr, shown, 0);
  EXPECT_TRUE(sent().empty());
  on_profile_select(shared, shown, 0);
  EXPECT_EQ(saved("active_profile"), R"("default")");
  EXPECT_EQ(sent(), (Commands{{3, 0}}));
}

TEST_F(SourceActionsTest, TheSelectSwitchesToThePresetItShowedAfterThePresetsChanged) {
  app::AppShared& context = start();
  create_profile(context, "Two");
  create_profile(context, "Three");
  // The drop-down was drawn before "Two" went: its second item is "three" now at position 1.
  const std::vector<std::string> shown{"default", "two", "three"};
  delete_profile(context, "two");
  switch_profile(context, "default");
  sent();
  // Index 2 is looked up in the ids shown, giving "three"; only two presets are left, so as a
  // position among those it would be past the end.
  on_profile_select(shared, shown, 2);
  EXPECT_EQ(saved("active_profile"), R"("three")");
  on_profile_select(shared, shown, 1);
  EXPECT_EQ(saved("active_profile"), R"("three")") << "a preset gone since changes nothing";
}

TEST_F(SourceActionsTest, ThePresetNameInputCreatesOrRenamesByItsMode) {
  app::AppShared& context = start();
  commit_preset_name(shared, PresetEditorMode::NewPreset, "  Late  ", "");
  EXPECT_EQ(saved("active_profile"), R"("late")");
  commit_preset_name(shared, PresetEditorMode::RenamePreset, "Later", "late");
  commit_preset_name(shared, PresetEditorMode::NewPreset, " ", "");
  commit_preset_name(shared, PresetEditorMode::None, "Ignored", "");
  commit_preset_name(nullptr, PresetEditorMode::NewPreset, "Ignored", "");
  const Config now = context.config.copy();
  ASSERT_EQ(now.profiles.size(), 2u);
  EXPECT_EQ(now.profiles[1].name, "Later");
  // The creation and the rename; the blank text, the None mode and the null context sent nothing.
  EXPECT_EQ(sent().size(), 2u);
}

}  // namespace
}  // namespace kivora::ui::state
