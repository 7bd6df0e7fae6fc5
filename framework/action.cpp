#include "framework/action.h"

#include <atomic>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace {

constinit std::atomic<brix::ActionRegistrationNode*> registration_head{nullptr};

// How an unexpected keymap value is named in a type error.
std::string describe(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return fmt::format("boolean `{}`", value.get<bool>());
    case nlohmann::json::value_t::number_integer: return fmt::format("integer `{}`", value.get<int64_t>());
    case nlohmann::json::value_t::number_unsigned: return fmt::format("integer `{}`", value.get<uint64_t>());
    case nlohmann::json::value_t::number_float: return fmt::format("floating point `{}`", value.get<double>());
    case nlohmann::json::value_t::string: return fmt::format("string {}", value.dump());
    case nlohmann::json::value_t::array: return "sequence";
    case nlohmann::json::value_t::object: return "map";
    case nlohmann::json::value_t::binary: return "byte array";
    case nlohmann::json::value_t::discarded: return "discarded value";
  }
  return "value";
}

}  // namespace

namespace brix {

void ActionRegistrationNode::submit(ActionRegistrationNode* node) {
  ActionRegistrationNode* head = registration_head.load(std::memory_order_relaxed);
  do {
    node->next = head;
  } while (!registration_head.compare_exchange_weak(head, node, std::memory_order_release,
                                                    std::memory_order_relaxed));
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
      .build = [](nlohmann::json) -> base::Result<std::unique_ptr<brix::Action>> {
        return std::unique_ptr<brix::Action>(std::make_unique<NoAction>());
      },
      .json_schema = []() -> std::optional<nlohmann::json> { return std::nullopt; },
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
      .build = [](nlohmann::json value) -> base::Result<std::unique_ptr<brix::Action>> {
        if (!value.is_string()) {
          return base::Error(fmt::format("invalid type: {}, expected a string", describe(value)));
        }
        return std::unique_ptr<brix::Action>(
            std::make_unique<Unbind>(brix::SharedString(value.get_ref<const std::string&>())));
      },
      .json_schema = []() -> std::optional<nlohmann::json> {
        return nlohmann::json{{"type", "string"}, {"description", std::string(kUnbindDocumentation)}};
      },
      .deprecated_aliases = {},
      .type_id = brix::TypeId::of<Unbind>(),
      .message = std::nullopt,
      .documentation = kUnbindDocumentation,
  };
}

}  // namespace vesk
