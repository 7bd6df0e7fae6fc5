#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "base/result.h"
#include "framework/support/shared_string.h"
#include "framework/support/type_id.h"
#include "lib/json/value.h"

namespace brix {

// A value that a key binding, a menu item or code dispatches along the focused element's
// path, handled only through this interface.
class Action {
 public:
  virtual ~Action() = default;
  // Equal for every object of one action type, different between types.
  virtual TypeId type_id() const = 0;
  virtual std::unique_ptr<Action> boxed_clone() const = 0;
  // True when `other` is of this type and holds equal data.
  virtual bool partial_eq(const Action& other) const = 0;
  // "namespace::Type", static text.
  virtual std::string_view name() const = 0;
};

// What one action type contributes to the action registry.
struct ActionRegistration {
  std::string_view name;
  // Builds the action from a keymap value, which it owns.
  base::Result<std::unique_ptr<Action>> (*build)(json::JsonValue value);
  // The schema of the keymap value the action accepts, or nothing when it takes none.
  std::optional<json::JsonValue> (*json_schema)();
  std::span<const std::string_view> deprecated_aliases;
  TypeId type_id;
  std::optional<std::string_view> message;
  std::optional<std::string_view> documentation;
};

// A static record per action type on the process-wide registration list.
struct ActionRegistrationNode {
  ActionRegistration (*registration)();
  ActionRegistrationNode* next = nullptr;

  // Adds the node at the head of the list, lock-free; nodes are never removed.
  static void submit(ActionRegistrationNode* node);
};

// The most recently added node; the list runs from the newest to the first registration.
ActionRegistrationNode* action_registrations();

}  // namespace brix

// Registers an action type before the program's entry point. Used in the header that
// declares the type (in its namespace, after the type), so that every program that includes
// the header has the registration, however the libraries are linked. The type provides
// `static brix::ActionRegistration registration()`.
#define BRIX_REGISTER_ACTION(Type)                                                     \
  inline ::brix::ActionRegistrationNode Type##_registration_node{&Type::registration}; \
  inline const bool Type##_registered = (::brix::ActionRegistrationNode::submit(&Type##_registration_node), true)

namespace vesk {

// Unbinds the keybinding it is associated with, when that is the highest precedence match.
class NoAction final : public brix::Action {
 public:
  brix::TypeId type_id() const override { return brix::TypeId::of<NoAction>(); }
  std::unique_ptr<brix::Action> boxed_clone() const override;
  bool partial_eq(const brix::Action& other) const override;
  std::string_view name() const override { return "vesk::NoAction"; }

  static brix::ActionRegistration registration();
};
BRIX_REGISTER_ACTION(NoAction);

// Unbinds later bindings of the same keystrokes that dispatch the named action.
class Unbind final : public brix::Action {
 public:
  explicit Unbind(brix::SharedString target) : target_(std::move(target)) {}

  const brix::SharedString& target() const { return target_; }

  brix::TypeId type_id() const override { return brix::TypeId::of<Unbind>(); }
  std::unique_ptr<brix::Action> boxed_clone() const override;
  bool partial_eq(const brix::Action& other) const override;
  std::string_view name() const override { return "vesk::Unbind"; }

  static brix::ActionRegistration registration();

 private:
  brix::SharedString target_;
};
BRIX_REGISTER_ACTION(Unbind);

}  // namespace vesk
