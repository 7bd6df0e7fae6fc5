#include "framework/keymap/action.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/json/value.h"

namespace brix {
namespace {

// An action of another type whose name is a plausible Unbind target.
class Other final : public Action {
 public:
  TypeId type_id() const override { return TypeId::of<Other>(); }
  std::unique_ptr<Action> boxed_clone() const override { return std::make_unique<Other>(); }
  bool partial_eq(const Action& other) const override { return other.type_id() == type_id(); }
  std::string_view name() const override { return "editor::NewLine"; }
};

TEST(ActionTest, EqualityComparesTypeFirstThenData) {
  vesk::NoAction no_action;
  vesk::Unbind a("a");
  Other other;
  struct Case {
    const Action& left;
    const Action& right;
    bool equal;
  };
  vesk::Unbind a_again("a"), b("b"), a_space("a "), unbind_other("editor::NewLine");
  vesk::NoAction no_action_again;
  for (const Case& c : {
           Case{no_action, no_action_again, true},
           Case{no_action, a, false},
           Case{a, no_action, false},
           Case{no_action, other, false},
           Case{a, a_again, true},
           Case{a, b, false},
           Case{a, a_space, false},
           Case{unbind_other, other, false},
       }) {
    EXPECT_EQ(c.left.partial_eq(c.right), c.equal) << c.left.name() << " vs " << c.right.name();
  }
}

TEST(ActionTest, CloneOfUnbindKeepsItsTargetAfterTheOriginalIsGone) {
  auto original = std::make_unique<vesk::Unbind>(std::string(64, 't'));
  std::unique_ptr<Action> clone = original->boxed_clone();
  EXPECT_TRUE(clone->partial_eq(*original));
  original.reset();
  EXPECT_EQ(static_cast<vesk::Unbind&>(*clone).target(), std::string(64, 't'));
}

json::JsonValue object_with(std::string key, json::JsonValue value) {
  json::JsonObject object;
  object.append(std::move(key), std::move(value));
  return object;
}

TEST(ActionTest, UnbindBuildsOnlyFromAJsonString) {
  ActionRegistration unbind = vesk::Unbind::registration();
  base::Result<std::unique_ptr<Action>> empty = unbind.build(json::JsonValue(""));
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE((*empty)->partial_eq(vesk::Unbind("")));

  const json::JsonValue five(json::Number::from_u64(5));
  for (const json::JsonValue& value : {five, json::JsonValue(json::JsonArray{"x"}), json::JsonValue(json::JsonObject()),
                                       json::JsonValue(true), json::JsonValue()}) {
    base::Result<std::unique_ptr<Action>> built = unbind.build(value);
    ASSERT_FALSE(built.ok()) << static_cast<int>(value.kind());
    EXPECT_TRUE(built.error().to_string().ends_with(", expected a string")) << built.error().to_string();
  }
  EXPECT_EQ(unbind.build(five).error().to_string(), "invalid type: integer `5`, expected a string");
}

TEST(ActionTest, NoActionBuildsFromAnyValue) {
  ActionRegistration no_action = vesk::NoAction::registration();
  for (const json::JsonValue& value : {object_with("k", json::Number::from_u64(1)), json::JsonValue()}) {
    base::Result<std::unique_ptr<Action>> built = no_action.build(value);
    ASSERT_TRUE(built.ok());
    EXPECT_EQ((*built)->name(), "vesk::NoAction");
  }
  EXPECT_FALSE(no_action.json_schema());
}

TEST(ActionTest, RegistrationsCarryTheirNamesAndDocumentation) {
  ActionRegistration no_action = vesk::NoAction::registration();
  ActionRegistration unbind = vesk::Unbind::registration();
  EXPECT_EQ(no_action.type_id, TypeId::of<vesk::NoAction>());
  EXPECT_EQ(unbind.type_id, TypeId::of<vesk::Unbind>());
  EXPECT_TRUE(no_action.deprecated_aliases.empty());
  EXPECT_FALSE(unbind.message);
  EXPECT_EQ(*no_action.documentation,
            "Action with special handling which unbinds the keybinding this is associated with,\n"
            "if it is the highest precedence match.");
  std::string unbind_documentation =
      "Action with special handling which unbinds later bindings for the same keystrokes when they\n"
      "dispatch the named action, regardless of that action's context.\n\nIn keymap JSON this is written "
      "as:\n\n`[\"vesk::Unbind\", \"editor::NewLine\"]`";
  EXPECT_EQ(*unbind.documentation, unbind_documentation);
  json::JsonObject schema;
  schema.append("type", "string");
  schema.append("description", unbind_documentation);
  EXPECT_EQ(*unbind.json_schema(), json::JsonValue(std::move(schema)));
}

std::vector<std::string_view> registered_names() {
  std::vector<std::string_view> names;
  for (ActionRegistrationNode* node = action_registrations(); node != nullptr; node = node->next) {
    names.push_back(node->registration().name);
  }
  return names;
}

ActionRegistration other_registration() {
  ActionRegistration registration = vesk::NoAction::registration();
  registration.name = "test::Other";
  registration.type_id = TypeId::of<Other>();
  return registration;
}

// A submitted node stays registered for good: the later one is submitted in a child process,
// so the program's other tests, and a repeated run of this one, see only the built-ins (a node
// submitted twice would link to itself).
TEST(ActionTest, BuiltInsAreRegisteredBeforeMainAndLaterNodesComeFirst) {
  std::vector<std::string_view> before = registered_names();
  EXPECT_NE(std::find(before.begin(), before.end(), "vesk::NoAction"), before.end());
  EXPECT_NE(std::find(before.begin(), before.end(), "vesk::Unbind"), before.end());

  EXPECT_EXIT(
      {
        static ActionRegistrationNode later{&other_registration};
        ActionRegistrationNode::submit(&later);
        std::vector<std::string_view> after = registered_names();
        const bool first = after.size() == before.size() + 1 && after.front() == "test::Other";
        std::fprintf(stderr, "%zu names, %zu before, first %.*s\n", after.size(), before.size(),
                     static_cast<int>(after.front().size()), after.front().data());
        std::_Exit(first ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace brix
