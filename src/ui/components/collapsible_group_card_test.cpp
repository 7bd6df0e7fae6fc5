#include "src/ui/components/collapsible_group_card.h"

#include <gtest/gtest.h>

#include <chrono>

#include <fmt/format.h>

#include "framework/window/stateless_view.h"
#include "src/ui/components/component_test_support.h"
#include "src/ui/components/toggle_switch.h"

namespace kivora::ui::components {
namespace {

using testing::as_div;
using testing::dark_or_light;
using testing::find_div;
using testing::inspect_built;
using testing::PaletteWindow;

brix::ElementId child_id(uint64_t card, const char* name) {
  return brix::ElementId::named_child(brix::ElementId::named_integer("group", card), name);
}

TEST(CollapsibleGroupCardTest, TheHeaderAndDrawerFollowWhatTheCardWasGiven) {
  struct Case {
    const char* badge;
    const char* description;
    bool expanded;
    bool body;
    float min_height;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {"", "", false, false, 48, {"Title"}},
      {"3/8", "", false, true, 48, {"Title", "3/8"}},
      {"", "About", true, true, 60, {"Title", "About", "Body"}},
      {"2", "About", true, false, 60, {"Title", "2", "About"}},
  };
  PaletteWindow window(0, [](brix::Window&, brix::App&) { return brix::AnyElement(brix::div()); });
  // Each case a card of its own, whose springs start at their targets.
  for (uint64_t index = 0; index < std::size(cases); ++index) {
    const Case& c = cases[index];
    SCOPED_TRACE(index);
    inspect_built(
        window,
        [&](brix::Window& w, brix::App& app) {
          CollapsibleGroupCard card("group", index, "Title", c.badge, c.description, c.expanded);
          if (c.body) card = std::move(card).body(brix::div().child(brix::SharedString("Body")));
          return std::move(card).render(w, app);
        },
        [&](const brix::AnyElement& built) {
          const ThemeColors colors = dark_or_light(0);
          brix::Div* root = as_div(built);
          ASSERT_NE(root, nullptr);
          EXPECT_EQ(root->style().overflow.x, brix::Overflow::Hidden);
          EXPECT_EQ(root->style().border_color, colors.border);
          brix::Div* header = find_div(built, child_id(index, "header"));
          ASSERT_NE(header, nullptr);
          EXPECT_EQ(header->style().min_size.height, brix::Length::pixels(c.min_height));
          EXPECT_TRUE(header->style().mouse_cursor.has_value()) << "the hand shows without a handler too";
          EXPECT_NE(header->interactivity().hover_style, nullptr);
          EXPECT_EQ(header->interactivity().click_listeners, nullptr) << "no handler, no click listener";
          EXPECT_NE(find_div(built, child_id(index, "drawer")), nullptr);
          EXPECT_EQ(find_div(built, child_id(index, "ctrl-stop")), nullptr) << "no control, no stop";
          EXPECT_EQ(testing::texts(built), c.texts);
        });
  }
}

// A press or click on the control in the header changes the control alone; a click elsewhere
// on the header reaches the card's handler.
TEST(CollapsibleGroupCardTest, TheHeaderControlNeverReachesTheHeader) {
  int toggles = 0;
  std::vector<bool> flips;
  PaletteWindow window(0, [&](brix::Window& w, brix::App&) {
    return brix::stateless_view(
        CollapsibleGroupCard("group", 3, "Title", "", "", false)
            .header_control(toggle_switch("sw", 0, false, true, false,
                                          [&](bool on, brix::ElementWindow&, brix::App&) { flips.push_back(on); }))
            .on_toggle([&](const brix::ClickEvent&, brix::ElementWindow&, brix::App&) { ++toggles; }),
        w);
  });
  window.draw();
  // The window is 800 wide: the header's right padding of 16, the 20 px chevron, a gap of 12
  // and the 40 px switch, inside the card's 1 px border.
  const float switch_x = 800 - 1 - 16 - 20 - 12 - 20;
  window.click(switch_x, 24);
  EXPECT_EQ(flips, std::vector<bool>{true});
  EXPECT_EQ(toggles, 0);
  window.click(100, 24);
  EXPECT_EQ(toggles, 1);
  EXPECT_EQ(flips.size(), 1u);
}

// Placed as a child, the card renders in every frame and scopes what it builds under its
// type's full name.
TEST(CollapsibleGroupCardTest, ItsContentIsScopedUnderItsTypeNameInEveryFrame) {
  std::vector<std::string> seen;
  PaletteWindow window(0, [&](brix::Window& w, brix::App&) {
    return brix::stateless_view(
        CollapsibleGroupCard("group", 0, "Title", "", "", false).header_control(testing::PathProbe{&seen}), w);
  });
  seen.clear();
  window.draw();
  window.draw();
  EXPECT_EQ(seen, std::vector<std::string>(2, "kivora::ui::components::CollapsibleGroupCard"));
  EXPECT_EQ(std::string_view(CollapsibleGroupCard::kTypeName).size(), 44u);
}

// Opened between frames, the card's chevron turns over several frames, each asked for, and
// once it rests no more are asked for.
TEST(CollapsibleGroupCardTest, OpeningTheCardTurnsTheChevronOverFramesUntilItRests) {
  using namespace std::chrono_literals;
  bool expanded = false;
  PaletteWindow window(0, [&](brix::Window& w, brix::App&) {
    return brix::stateless_view(CollapsibleGroupCard("group", 0, "Title", "", "", expanded), w);
  });
  auto asks_for_frames = [&] {
    bool asks = false;
    window.in_window([&](brix::Window& w, brix::App&) { asks = w.has_next_frame_callbacks(); });
    return asks;
  };
  window.draw();
  EXPECT_FALSE(asks_for_frames()) << "at rest";
  expanded = true;
  window.draw();
  int frames = 0;
  while (asks_for_frames() && frames < 200) {
    window.advance(16ms);
    window.frame();
    ++frames;
  }
  EXPECT_GT(frames, 3) << "it turns over several frames";
  EXPECT_LT(frames, 60) << "a 180 ms spring rests within a second";
  EXPECT_FALSE(asks_for_frames());
}

}  // namespace
}  // namespace kivora::ui::components
