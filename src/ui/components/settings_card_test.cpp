/*
 * Tests SettingsCard in two ways. The first test builds cards without laying them out and walks
 * the element tree, checking child counts, colours and reactions against a table of cases. The
 * other two place the card in a window through stateless_view and draw it, to see whether a click
 * arrives and under which element path a control is rendered. The tree checks rely on the order of
 * the row's children: left group, controls, trailing icon.
 */
#include "src/ui/components/settings_card.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "framework/elements/img/img.h"
#include "framework/svg_renderer/decoded_image.h"
#include "framework/window/stateless_view.h"
#include "kit/icon/icon_set.h"
#include "src/ui/components/component_style.h"
#include "src/ui/components/component_test_support.h"

namespace kivora::ui::components {
namespace {

using testing::as_div;
using testing::dark_or_light;
using testing::inspect_built;
using testing::PaletteWindow;

// Stands in as a handler where the test asks whether a listener was attached, not what it does.
void ignore_click(const brix::ClickEvent&, brix::ElementWindow&, brix::App&) {}

// The buffer holds 2 x 2 pixels of 4 bytes, which gives the 16.
brix::ImageSource tiny_picture() {
  return std::shared_ptr<const brix::DecodedImage>(brix::DecodedImage::from_rgba(2, 2, std::vector<uint8_t>(16, 200)));
}

TEST(SettingsCardTest, TheCardsPartsFollowWhatItWasGiven) {
  enum Leading { None, Icon, Image };
  struct Case {
    const char* name;
    Leading leading;
    bool description;
    int controls;
    bool clickable;
    bool enabled;
    bool trailing_icon_set;
  };
  const Case cases[] = {
      {"title alone", None, false, 0, false, true, false},
      {"described, with controls", None, true, 2, false, true, false},
      {"clickable", Icon, true, 0, true, true, false},
      {"clickable and disabled", Icon, false, 1, true, false, false},
      {"image, disabled", Image, true, 0, false, false, false},
      {"not clickable, trailing icon set", None, false, 0, false, true, true},
  };
  // The window supplies a dark palette and an app to build in; its own view is an empty box, since
  // the cards are built separately below.
  PaletteWindow window(1, [](brix::Window&, brix::App&) { return brix::AnyElement(brix::div()); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    inspect_built(
        window,
        [&](brix::Window& w, brix::App& app) {
          // The setters are callable on an rvalue and return the card by value, so each optional
          // step moves the card out and assigns it back.
          SettingsCard card = SettingsCard("card", "Title").enabled(c.enabled);
          if (c.leading == Icon) card = std::move(card).leading(CardIcon{"icons/rss.svg"});
          if (c.leading == Image) card = std::move(card).leading(tiny_picture());
          if (c.description) card = std::move(card).description("Description");
          for (int i = 0; i < c.controls; ++i) card = std::move(card).control(brix::div());
          if (c.clickable) card = std::move(card).on_click(ignore_click);
          if (c.trailing_icon_set) card = std::move(card).trailing_icon("icons/star.svg");
          return std::move(card).render(w, app);
        },
        [&](const brix::AnyElement& built) {
          brix::Div* root = as_div(built);
          // A failing ASSERT leaves this lambda, not the whole test, so the loop goes on with the
          // next case.
          ASSERT_NE(root, nullptr);
          const ThemeColors colors = dark_or_light(1);
          const brix::Interactivity& it = root->interactivity();
          EXPECT_EQ(root->id(), brix::ElementId("card"));
          EXPECT_EQ(it.base_style.min_size.height, brix::Length::pixels(68));
          EXPECT_EQ(it.base_style.border_color, colors.border);
          // A handler alone is not enough: "clickable and disabled" must have no cursor, hover
          // style, active style or listener.
          const bool reacts = c.clickable && c.enabled;
          EXPECT_EQ(it.base_style.mouse_cursor.has_value(), reacts);
          EXPECT_EQ(it.hover_style != nullptr, reacts);
          EXPECT_EQ(it.active_style != nullptr, reacts);
          EXPECT_EQ(it.click_listeners != nullptr, reacts);

          // The left group is there in every case, all controls share one box and the trailing
          // icon adds another. "clickable and disabled" has 1 + 1 + 1 = 3 children, "described,
          // with controls" 1 + 1 + 0 = 2.
          const size_t expected_children = 1 + (c.controls > 0) + c.clickable;
          ASSERT_EQ(root->children().size(), expected_children);
          brix::Div* left = as_div(root->children()[0]);
          ASSERT_NE(left, nullptr);
          ASSERT_EQ(left->children().size(), c.leading == None ? 1u : 2u);
          // The text column is the last child whether or not a leading slot comes before it.
          brix::Div* text = as_div(left->children().back());
          ASSERT_NE(text, nullptr);
          EXPECT_EQ(text->children().size(), c.description ? 2u : 1u);
          const brix::Hsla primary = c.enabled ? colors.text : colors.text_tertiary;
          const brix::Hsla secondary = c.enabled ? colors.text_secondary : colors.text_tertiary;
          EXPECT_EQ(as_div(text->children()[0])->style().text.color, primary);
          if (c.description) {
            EXPECT_EQ(as_div(text->children()[1])->style().text.color, secondary);
          }
          // The controls' box directly follows the left group, so index 1 holds with or without a
          // trailing icon.
          if (c.controls > 0) {
            EXPECT_EQ(as_div(root->children()[1])->children().size(), size_t(c.controls));
          }

          std::vector<brix::Svg*> icons = testing::icons(built);
          // The search covers the whole tree, and the controls are empty boxes that add no icons.
          // "clickable" gives 1 + 1 = 2; a trailing icon set without a handler gives 0.
          const size_t expected_icons = (c.leading == Icon) + c.clickable;
          ASSERT_EQ(icons.size(), expected_icons);
          for (brix::Svg* icon : icons) EXPECT_EQ(icon->style().text.color, primary) << "icons in the primary colour";
          // The one case with an image is disabled, so the faded value can be expected without
          // looking at `enabled`.
          if (c.leading == Image) {
            brix::Div* slot = as_div(left->children()[0]);
            EXPECT_EQ(slot->style().opacity, std::optional<float>(0.5f)) << "a disabled image is dimmed";
            EXPECT_NE(slot->children()[0].inner_element<brix::Img>(), nullptr);
          }
          // An icon's slot keeps its opacity unset even in the disabled case, where the colour
          // alone does the dimming.
          if (c.leading == Icon) {
            EXPECT_EQ(as_div(left->children()[0])->style().opacity, std::nullopt);
          }
        });
  }
}

// Clicks reach the handler of an enabled clickable card only.
TEST(SettingsCardTest, OnlyAnEnabledClickableCardTakesClicks) {
  for (bool enabled : {true, false}) {
    SCOPED_TRACE(enabled);
    // Declared before the window, because the handler refers to it for as long as the window can
    // deliver clicks.
    int clicks = 0;
    PaletteWindow window(0, [&](brix::Window& w, brix::App&) {
      return brix::stateless_view(
          SettingsCard("card", "Title")
              .enabled(enabled)
              .on_click([&](const brix::ClickEvent&, brix::ElementWindow&, brix::App&) { ++clicks; }),
          w);
    });
    // The card has to be laid out before a click can be matched to it; 30 lies within its minimum
    // height of 68 pixels.
    window.draw();
    window.click(100, 30);
    EXPECT_EQ(clicks, enabled ? 1 : 0);
  }
}

// Placed as a child, the card renders in every frame and scopes what it builds under its
// type's full name.
TEST(SettingsCardTest, ItsContentIsScopedUnderItsTypeNameInEveryFrame) {
  std::vector<std::string> seen;
  PaletteWindow window(0, [&](brix::Window& w, brix::App&) {
    return brix::stateless_view(SettingsCard("card", "Title").control(testing::PathProbe{&seen}), w);
  });
  // Drops whatever was noted while the window was set up, so that the two draws below account for
  // everything in the list.
  seen.clear();
  window.draw();
  window.draw();
  // One entry per draw shows that the control is rendered once in each frame, directly under the
  // card's type name.
  EXPECT_EQ(seen, std::vector<std::string>(2, "kivora::ui::components::SettingsCard"));
  // The length counts 6 + 2 + 10 + 12 letters for the four names and 6 colons between them.
  EXPECT_EQ(std::string_view(SettingsCard::kTypeName).size(), 36u);
}

}  // namespace
}  // namespace kivora::ui::components
