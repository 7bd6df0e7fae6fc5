/*
 * Builds a subscription row from an entry the test prepares, then checks its texts and which
 * controls take clicks. Other tests click the controls and compare what reached the outside: the
 * command bytes the test's channel received and the setting that was saved. Entries start from
 * subscription(), an active one, and a test changes the fields it is about. Busy state and shared
 * context belong to the fixture and have to be set before build, because the row reads them while
 * it is made.
 */
#include "src/ui/settings/custom_subscription_row.h"

#include <gtest/gtest.h>

#include "src/app/app_shared.h"
#include "src/app/ui_snapshot.h"
#include "src/ui/settings/custom_test_support.h"

namespace kivora::ui::settings {
namespace {

using components::testing::find_div;
using testing::clickable;

// An active entry that costs 3 points and is shown on this computer. The key is derived from the
// id, "combo-9" for 9, so a saved setting can be traced to its entry; fields not set here keep
// their defaults.
app::CustomSubscriptionRow subscription(int64_t id) {
  app::CustomSubscriptionRow row;
  row.key = brix::SharedString("combo-" + std::to_string(id));
  row.title = brix::SharedString("Daily News · Ada");
  row.format = brix::SharedString("16:9 · 4K");
  row.id = id;
  row.unit_cost = 3;
  row.status = 0;
  row.enabled = true;
  row.on_this_pc = true;
  return row;
}

class CustomSubscriptionRowTest : public testing::CustomTest {
 protected:
  // Builds the row and hands it over; `act` runs after the inspection, in the same frame.
  void build(const app::CustomSubscriptionRow& entry, const Inspect& inspect) {
    build_in_frame(
        [&](brix::Window& w, brix::App& app) {
          return brix::AnyElement(custom_subscription_row(entry, colors, 0, shared, snapshot, w, app));
        },
        inspect);
  }

  // Its busy flag is what disables the buttons; tests that leave it alone get buttons that take
  // clicks.
  app::UiSnapshot snapshot;
};

// These three names have to match the ones the row gives its controls, or the lookups find
// nothing.
brix::ElementId pause_id(int64_t id) { return brix::ElementId::named_integer("custom-sub-pause", id); }
brix::ElementId delete_id(int64_t id) { return brix::ElementId::named_integer("custom-sub-del", id); }
brix::ElementId switch_id(int64_t id) { return brix::ElementId::named_integer("custom-sub-pc", id); }

// The row's texts in order (title, format, cost, status, then the controls) and its switch.
TEST_F(CustomSubscriptionRowTest, TheBadgesAndControlsFollowTheEntry) {
  struct Case {
    const char* name;
    uint32_t status;
    bool enabled, free_overlap;
    uint32_t unit_cost;
    std::vector<std::string> texts;
  };
  // Status and `enabled` vary separately. With status 1 and enabled set, the badge reads "Paused"
  // while the button still offers "Pause"; with status 0 and enabled cleared, the badge reads
  // "Generating" beside "Resume", and "On this PC" is gone.
  const Case cases[] = {
      {"active, 3 pt",
       0,
       true,
       false,
       3,
       {"Daily News · Ada", "16:9 · 4K", "3 pt/img", "Generating", "On this PC", "Pause", "Delete"}},
      {"free overlap wins over a cost",
       0,
       true,
       true,
       3,
       {"Daily News · Ada", "16:9 · 4K", "Free · 0 pt", "Generating", "On this PC", "Pause", "Delete"}},
      {"no cost is free",
       0,
       true,
       false,
       0,
       {"Daily News · Ada", "16:9 · 4K", "Free · 0 pt", "Generating", "On this PC", "Pause", "Delete"}},
      {"paused by the service, still enabled",
       1,
       true,
       false,
       1,
       {"Daily News · Ada", "16:9 · 4K", "1 pt/img", "Paused", "On this PC", "Pause", "Delete"}},
      {"paused by the user",
       0,
       false,
       false,
       1,
       {"Daily News · Ada", "16:9 · 4K", "1 pt/img", "Generating", "Resume", "Delete"}},
      {"low points",
       2,
       true,
       false,
       1,
       {"Daily News · Ada", "16:9 · 4K", "1 pt/img", "Low points", "On this PC", "Pause", "Delete"}},
      {"any other status",
       3,
       true,
       false,
       1,
       {"Daily News · Ada", "16:9 · 4K", "1 pt/img", "Tier required", "On this PC", "Pause", "Delete"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app::CustomSubscriptionRow entry = subscription(9);
    entry.status = c.status;
    entry.enabled = c.enabled;
    entry.free_overlap = c.free_overlap;
    entry.unit_cost = c.unit_cost;
    build(entry, [&](const brix::AnyElement& built, brix::Window&, brix::App&) {
      EXPECT_EQ(components::testing::texts(built), c.texts);
      // The switch exists exactly when the entry is enabled.
      EXPECT_EQ(find_div(built, switch_id(9)) != nullptr, c.enabled);
      // Both buttons take clicks in all these cases: neither status nor cost disables them.
      EXPECT_TRUE(clickable(find_div(built, pause_id(9))));
      EXPECT_TRUE(clickable(find_div(built, delete_id(9))));
    });
  }
}

TEST_F(CustomSubscriptionRowTest, StatusBadgesHaveTheirTones) {
  EXPECT_STREQ(custom_status_badge(0).tone, "emerald");
  EXPECT_STREQ(custom_status_badge(1).tone, "neutral");
  EXPECT_STREQ(custom_status_badge(2).tone, "amber");
  EXPECT_STREQ(custom_status_badge(3).tone, "amber");
  // A value no case names falls back to the same badge as 3.
  EXPECT_STREQ(custom_status_badge(77).label, "Tier required");
}

// While a request runs, pause and delete are disabled; the switch is not.
TEST_F(CustomSubscriptionRowTest, BusyDisablesTheButtonsButNotTheSwitch) {
  snapshot.custom_busy = true;
  build(subscription(9), [&](const brix::AnyElement& built, brix::Window&, brix::App&) {
    // The buttons are still in the row, but a disabled one has no click listener. clickable also
    // returns false for a missing element; the text checks above cover their presence.
    EXPECT_FALSE(clickable(find_div(built, pause_id(9))));
    EXPECT_FALSE(clickable(find_div(built, delete_id(9))));
    EXPECT_TRUE(clickable(find_div(built, switch_id(9))));
  });
}

// The commands, byte for byte: pause asks for enabled = 0, resume for 1, then the id as
// eight bytes; delete sends the id alone. An id past 32 bits goes through whole.
TEST_F(CustomSubscriptionRowTest, PauseResumeAndDeleteSendTheirCommands) {
  // 2^33 is 2 * 2^32, so in little-endian order the id's bytes are 5, 0, 0, 0, 2, 0, 0, 0. Cut to
  // 32 bits it would be sent as plain 5.
  const int64_t big = (int64_t{1} << 33) + 5;
  app::CustomSubscriptionRow paused = subscription(big);
  paused.enabled = false;
  // The enabled entry comes first, then the paused one; the expected list below relies on this
  // order.
  build(subscription(9), [&](const brix::AnyElement& built, brix::Window& w, brix::App& app) {
    testing::click(find_div(built, pause_id(9)), w, app);
    testing::click(find_div(built, delete_id(9)), w, app);
  });
  build(paused, [&](const brix::AnyElement& built, brix::Window& w, brix::App& app) {
    testing::click(find_div(built, pause_id(big)), w, app);
  });
  // The second byte of the first and third command is the state asked for: 0 from the enabled
  // entry, 1 from the paused one. The delete has no such byte, so its id starts one place earlier.
  EXPECT_EQ(sent(), (std::vector<std::vector<uint8_t>>{
                        {13, 0, 9, 0, 0, 0, 0, 0, 0, 0},
                        {14, 9, 0, 0, 0, 0, 0, 0, 0},
                        {13, 1, 5, 0, 0, 0, 2, 0, 0, 0},
                    }));
}

// The switch stores this computer's choice under the subscription's key and tells the
// coordinator the sources changed.
TEST_F(CustomSubscriptionRowTest, TheSwitchStoresThisComputersChoice) {
  app::CustomSubscriptionRow portrait = subscription(4);
  // Starts switched off, so that the click turns it on and `true` is what gets saved.
  portrait.on_this_pc = false;
  build(portrait, [&](const brix::AnyElement& built, brix::Window& w, brix::App& app) {
    brix::Div* toggle = find_div(built, switch_id(4));
    ASSERT_NE(toggle, nullptr);
    // Checked before the click, to show that the switch reflects the entry and not a saved value.
    EXPECT_EQ(toggle->interactivity().a11y_props->toggled, host::a11y::Toggled::off);
    testing::click(toggle, w, app);
  });
  // The choice is stored under the entry's key, not under its numeric id.
  EXPECT_EQ(saved("custom_desktop_overrides"), R"({"combo-4":true})");
  EXPECT_EQ(sent(), (std::vector<std::vector<uint8_t>>{{3, 0}}));
}

TEST_F(CustomSubscriptionRowTest, WithoutTheSharedContextNothingIsSent) {
  // Reset before the build, so that the handlers capture an empty pointer. The controls keep their
  // listeners, which click asserts, and the listeners have to cope with the missing context.
  shared.reset();
  build(subscription(9), [&](const brix::AnyElement& built, brix::Window& w, brix::App& app) {
    testing::click(find_div(built, pause_id(9)), w, app);
    testing::click(find_div(built, delete_id(9)), w, app);
    testing::click(find_div(built, switch_id(9)), w, app);
  });
  EXPECT_TRUE(sent().empty());
  // "(absent)" is what saved gives here, where the switch has stored nothing.
  EXPECT_EQ(saved("custom_desktop_overrides"), "(absent)");
}

}  // namespace
}  // namespace kivora::ui::settings
