/*
 * Drives real buttons in a test window with pointer clicks and key presses and checks which
 * handlers ran. Each test builds its button in a callback, and the handlers count or record into
 * locals that outlive the window.
 */
#include "kit/button/button.h"

#include <gtest/gtest.h>

#include <vector>

#include "kit/testing/control_window.h"

namespace brix_kit {
namespace {

using testing::ControlWindow;

// A button at the window's top left corner (0, 0 to its width, 32).
ControlWindow window_with(std::function<Button()> make) {
  // render() consumes its Button, so the window is given a function that makes a fresh one for
  // each drawing.
  return ControlWindow(
      [make = std::move(make)](brix::Window&, brix::App& app) { return brix::AnyElement(make().render(app)); });
}

TEST(ButtonTest, APointerClickRunsTheHandlerADisabledButtonNever) {
  for (bool disabled : {false, true}) {
    int clicks = 0;
    ControlWindow window = window_with([&] {
      return Button("save").label("Save").disabled(disabled).on_click(
          [&](const brix::ClickEvent&, brix::ElementWindow&, brix::App&) { ++clicks; });
    });
    // The point is inside whatever the font: the button is 32 px high and its side padding alone
    // makes it 24 px wide.
    window.click(10, 10);
    window.click(10, 10);
    EXPECT_EQ(clicks, disabled ? 0 : 2) << "disabled " << disabled;
  }
}

TEST(ButtonTest, SpaceAndEnterPressTheFocusedButton) {
  std::vector<std::string> keys;
  ControlWindow window = window_with([&] {
    return Button("save").label("Save").primary().on_click(
        [&](const brix::ClickEvent& event, brix::ElementWindow&, brix::App&) {
          // The event is a variant: a keyboard click names its key, anything else is recorded as
          // the pointer.
          if (const auto* key = std::get_if<brix::KeyboardClick>(&event)) {
            keys.push_back(key->key == brix::ClickKey::Space ? "space" : "enter");
          } else {
            keys.push_back("pointer");
          }
        });
  });
  window.click(10, 10);  // the press focuses it
  window.key("space");
  window.key("enter");
  // A key that does not press the button; it must add no fourth entry.
  window.key("a");
  EXPECT_EQ(keys, (std::vector<std::string>{"pointer", "space", "enter"}));
}

TEST(ButtonTest, ALaterHandlerReplacesTheFirst) {
  int first = 0;
  int second = 0;
  ControlWindow window = window_with([&] {
    return Button("b")
        .label("B")
        .on_click([&](const brix::ClickEvent&, brix::ElementWindow&, brix::App&) { ++first; })
        .on_click([&](const brix::ClickEvent&, brix::ElementWindow&, brix::App&) { ++second; });
  });
  window.click(5, 5);
  // Setting a handler replaces the stored one, so the two must not both run.
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
}

TEST(ButtonTest, TheClickStopsAtTheButton) {
  int card_clicks = 0;
  int button_clicks = 0;
  ControlWindow window([&](brix::Window&, brix::App& app) {
    brix::Div card = brix::div().id("card").on_click(
        [&](const brix::ClickEvent&, brix::ElementWindow&, brix::App&) { ++card_clicks; });
    // Larger than the button, to leave room for a click on the card alone.
    card.style().size = {brix::Length::pixels(300), brix::Length::pixels(100)};
    return brix::AnyElement(std::move(card).child(brix::AnyElement(
        Button("b")
            .label("B")
            .on_click([&](const brix::ClickEvent&, brix::ElementWindow&, brix::App&) { ++button_clicks; })
            .render(app))));
  });
  window.click(5, 5);
  // At y = 60 this is below the 32 px button but within the 100 px card.
  window.click(200, 60);
  EXPECT_EQ(button_clicks, 1);
  EXPECT_EQ(card_clicks, 1) << "only the click beside the button reached the card";
}

}  // namespace
}  // namespace brix_kit
