/*
 * Drives a switch through real pointer and key input in a test window and records what its handler
 * is told. The builders pass fixed values, so the switch never takes up the reported state.
 */
#include "kit/switch/switch.h"

#include <gtest/gtest.h>

#include <vector>

#include "kit/testing/control_window.h"

namespace brix_kit {
namespace {

using testing::ControlWindow;

TEST(SwitchTest, AClickOrAKeyReportsTheOtherStateAndTheSwitchShowsWhatItIsGiven) {
  struct Case {
    bool checked;
    bool disabled;
    std::vector<bool> reported;
  };
  for (const Case& c :
       {Case{false, false, {true, true, true}}, Case{true, false, {false, false, false}}, Case{false, true, {}}}) {
    std::vector<bool> reported;
    ControlWindow window([&](brix::Window& window, brix::App& app) {
      return brix::AnyElement(
          Switch("sw-show-widget")
              .checked(c.checked)
              .disabled(c.disabled)
              .on_change([&](bool checked, brix::ElementWindow&, brix::App&) { reported.push_back(checked); })
              .render(window, app));
    });
    // Without a label the track starts at the left edge, so (20, 10) is the centre of its 40 by 20
    // box. Checked stays as given, so all three inputs report the same value; disabled reports
    // none.
    window.click(20, 10);
    window.key("space");
    window.key("enter");
    EXPECT_EQ(reported, c.reported) << "checked " << c.checked << " disabled " << c.disabled;
  }
}

TEST(SwitchTest, TheLabelIsPartOfWhatTakesTheClick) {
  int changes = 0;
  ControlWindow window([&](brix::Window& window, brix::App& app) {
    return brix::AnyElement(Switch("sw")
                                .label("On")
                                .on_change([&](bool, brix::ElementWindow&, brix::App&) { ++changes; })
                                .render(window, app));
  });
  // The label comes first in the row, so x = 3 lands on its text and not on the track. A count of
  // exactly 1 also shows that the click isn't reported twice.
  window.click(3, 10);
  EXPECT_EQ(changes, 1);
}

}  // namespace
}  // namespace brix_kit
