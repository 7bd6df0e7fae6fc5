#include "framework/platform/menu_item.h"

#include <gtest/gtest.h>

namespace brix {
namespace {

// File ▸ (Refresh [checked], ─, Services), Quit [disabled]; the submenu's name is too long to be
// held inline, so that a shared name shows.
std::vector<MenuItem> menu() {
  std::vector<MenuItem> file;
  file.emplace_back(MenuItem::Action{"Refresh", std::make_unique<vesk::Unbind>("refresh"), true, false, false});
  file.emplace_back(MenuItem::Separator{});
  file.emplace_back(MenuItem::SystemMenu{"Services"});
  std::vector<MenuItem> items;
  items.emplace_back(MenuItem::Submenu{"File, and what else a long name holds", std::move(file), true});
  items.emplace_back(MenuItem::Action{"Quit", std::make_unique<vesk::NoAction>(), false, true, false});
  return items;
}

TEST(MenuItemTest, AClonedMenuSharesItsNamesAndClonesItsActions) {
  std::vector<MenuItem> original = menu();
  MenuItem copy = original[0].clone();
  const auto& submenu = std::get<MenuItem::Submenu>(copy.kind);
  const auto& from = std::get<MenuItem::Submenu>(original[0].kind);
  EXPECT_EQ(submenu.name.view().data(), from.name.view().data()) << "the name is shared, not copied";
  EXPECT_TRUE(submenu.disabled);
  ASSERT_EQ(submenu.items.size(), 3u);
  const auto& refresh = std::get<MenuItem::Action>(submenu.items[0].kind);
  const auto& original_refresh = std::get<MenuItem::Action>(from.items[0].kind);
  ASSERT_NE(refresh.action, nullptr);
  EXPECT_NE(refresh.action.get(), original_refresh.action.get());
  EXPECT_TRUE(refresh.action->partial_eq(*original_refresh.action));
  EXPECT_TRUE(refresh.checked);
  EXPECT_TRUE(std::holds_alternative<MenuItem::Separator>(submenu.items[1].kind));
  EXPECT_EQ(std::get<MenuItem::SystemMenu>(submenu.items[2].kind).name, "Services");
}

TEST(MenuItemTest, TheOwnedFormKeepsTheTreeItsFlagsAndItsActions) {
  std::vector<MenuItem> items = menu();
  const Action* quit_action = std::get<MenuItem::Action>(items[1].kind).action.get();
  OwnedMenuItem file = std::move(items[0]).into_owned();
  OwnedMenuItem quit = std::move(items[1]).into_owned();

  const auto& submenu = std::get<OwnedMenuItem::Submenu>(file.kind);
  EXPECT_EQ(submenu.name, "File, and what else a long name holds");
  EXPECT_TRUE(submenu.disabled);
  ASSERT_EQ(submenu.items.size(), 3u);
  const auto& refresh = std::get<OwnedMenuItem::Action>(submenu.items[0].kind);
  EXPECT_EQ(refresh.name, "Refresh");
  EXPECT_EQ(refresh.action->name(), "vesk::Unbind");
  EXPECT_TRUE(refresh.checked);
  EXPECT_TRUE(std::holds_alternative<OwnedMenuItem::Separator>(submenu.items[1].kind));
  EXPECT_EQ(std::get<OwnedMenuItem::SystemMenu>(submenu.items[2].kind).name, "Services");

  const auto& owned_quit = std::get<OwnedMenuItem::Action>(quit.kind);
  EXPECT_EQ(owned_quit.action.get(), quit_action) << "the action is moved, not cloned";
  EXPECT_TRUE(owned_quit.disabled);
  EXPECT_FALSE(owned_quit.checked);
}

}  // namespace
}  // namespace brix
