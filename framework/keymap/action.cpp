#include "framework/keymap/action.h"

#include <atomic>

#include "lib/json/json.h"

namespace {

constinit std::atomic<brix::ActionRegistrationNode*> registration_head{nullptr};

}  // namespace

namespace brix {

void ActionRegistrationNode::submit(ActionRegistrationNode* node) {
  ActionRegistrationNode* head = registration_head.load(std::memory_order_relaxed);
  do {
    node->next = head;
  } while (!registration_head.compare_exchange_weak(head, node, std::memory_order_release, std::memory_order_relaxed));
}

ActionRegistrationNode* action_registrations() { return registration_head.load(std::memory_order_acquire); }

}  // namespace brix

namespace vesk {

namespace {

constexpr std::string_view kNoActionDocumentation =
    "Action with special handling which unbinds the keybinding this is associated with,\n"
    "if it is the highest precedence match.";

constexpr std::string_view kUnbindDocumentation =
    "Action with special handling which unbinds later bindings for the same keystrokes when they\n"
    "dispatch the named action, regardless of that action's context.\n"
    "\n"
    "In keymap JSON this is written as:\n"
    "\n"
    "`[\"vesk::Unbind\", \"editor::NewLine\"]`";

}  // namespace

std::unique_ptr<brix::Action> NoAction::boxed_clone() const { return std::make_unique<NoAction>(); }

bool NoAction::partial_eq(const brix::Action& other) const { return other.type_id() == type_id(); }

brix::ActionRegistration NoAction::registration() {
  return brix::ActionRegistration{
      .name = "vesk::NoAction",
      .build = [](json::JsonValue) -> base::Result<std::unique_ptr<brix::Action>> {
        return std::unique_ptr<brix::Action>(std::make_unique<NoAction>());
      },
      .json_schema = []() -> std::optional<json::JsonValue> { return std::nullopt; },
      .deprecated_aliases = {},
      .type_id = brix::TypeId::of<NoAction>(),
      .message = std::nullopt,
      .documentation = kNoActionDocumentation,
  };
}

std::unique_ptr<brix::Action> Unbind::boxed_clone() const { return std::make_unique<Unbind>(target_); }

bool Unbind::partial_eq(const brix::Action& other) const {
  if (other.type_id() != type_id()) return false;
  return static_cast<const Unbind&>(other).target_ == target_;
}

brix::ActionRegistration Unbind::registration() {
  return brix::ActionRegistration{
      .name = "vesk::Unbind",
      .build = [](json::JsonValue value) -> base::Result<std::unique_ptr<brix::Action>> {
        std::string target = TRY(json::json_read_value<std::string>(std::move(value)));
        return std::unique_ptr<brix::Action>(std::make_unique<Unbind>(brix::SharedString(std::move(target))));
      },
      .json_schema = []() -> std::optional<json::JsonValue> {
        json::JsonObject schema;
        schema.append("type", "string");
        schema.append("description", std::string(kUnbindDocumentation));
        return json::JsonValue(std::move(schema));
      },
      .deprecated_aliases = {},
      .type_id = brix::TypeId::of<Unbind>(),
      .message = std::nullopt,
      .documentation = kUnbindDocumentation,
  };
}

}  // namespace vesk
