#include "framework/keymap/action_registry.h"

#include <algorithm>
#include <array>

#include <gtest/gtest.h>

#include "framework/testing/death_regex.h"

namespace brix {
namespace {

struct Open {};
struct Close {};

ActionRegistration registration_of(std::string_view name, TypeId type, std::span<const std::string_view> aliases = {},
                                   std::optional<std::string_view> message = std::nullopt) {
  ActionRegistration r = vesk::NoAction::registration();
  r.name = name;
  r.type_id = type;
  r.deprecated_aliases = aliases;
  r.message = message;
  r.documentation = std::nullopt;
  return r;
}

TEST(ActionRegistryTest, TheProgramsRegistrationsAreAllThere) {
  ActionRegistry registry = ActionRegistry::from_registrations();
  EXPECT_NE(registry.find("vesk::NoAction"), nullptr);
  EXPECT_NE(registry.find("vesk::Unbind"), nullptr);
  EXPECT_EQ(registry.name_of(TypeId::of<vesk::Unbind>()), "vesk::Unbind");
  EXPECT_EQ(registry.documentation("vesk::NoAction"),
            "Action with special handling which unbinds the keybinding this is associated with,\n"
            "if it is the highest precedence match.");
  base::Result<std::unique_ptr<Action>> built = registry.find("vesk::Unbind")->build(json::JsonValue("list::Next"));
  ASSERT_TRUE(built.ok());
  EXPECT_TRUE((*built)->partial_eq(vesk::Unbind("list::Next")));
  EXPECT_FALSE((*built)->partial_eq(vesk::Unbind("list::Prev")));
}

TEST(ActionRegistryTest, AliasesComeBeforeTheirNameAndLeadToIt) {
  static constexpr std::array<std::string_view, 2> kAliases{"app::OpenOld", "app::OpenOlder"};
  ActionRegistry registry;
  registry.insert(registration_of("app::Close", TypeId::of<Close>()));
  registry.insert(registration_of("app::Open", TypeId::of<Open>(), kAliases, "use app::Open"));
  EXPECT_EQ(registry.all_names(),
            (std::vector<std::string_view>{"app::Close", "app::OpenOld", "app::OpenOlder", "app::Open"}));
  EXPECT_EQ(registry.deprecated_alias_target("app::OpenOlder"), "app::Open");
  EXPECT_EQ(registry.deprecated_alias_target("app::Open"), std::nullopt);
  EXPECT_NE(registry.find("app::OpenOld"), nullptr);
  EXPECT_EQ(registry.name_of(TypeId::of<Open>()), "app::Open");
  EXPECT_EQ(registry.deprecation_message("app::Open"), "use app::Open");
  EXPECT_EQ(registry.deprecation_message("app::Close"), std::nullopt);
}

TEST(ActionRegistryDeathTest, ADuplicateNameEndsTheProgram) {
  ActionRegistry registry;
  registry.insert(registration_of("app::Open", TypeId::of<Open>()));
  EXPECT_DEATH(registry.insert(registration_of("app::Open", TypeId::of<Close>())),
               testing::literally("Action with name `app::Open` already registered (might be registered in "
                                  "`#[action(deprecated_aliases = [...])]`."));
}

TEST(ActionRegistryDeathTest, AnAliasThatNamesAKnownActionEndsTheProgram) {
  static constexpr std::array<std::string_view, 1> kAliases{"app::Open"};
  ActionRegistry registry;
  registry.insert(registration_of("app::Open", TypeId::of<Open>()));
  EXPECT_DEATH(registry.insert(registration_of("app::Close", TypeId::of<Close>(), kAliases)),
               testing::literally("Action with name `app::Open` already registered. `app::Open` is specified in "
                                  "`#[action(deprecated_aliases = [...])]` for action `app::Close`."));
}

}  // namespace
}  // namespace brix
