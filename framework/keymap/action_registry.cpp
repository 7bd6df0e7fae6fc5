#include "framework/keymap/action_registry.h"

#include <fmt/format.h>

#include "base/panic.h"

namespace brix {

ActionRegistry ActionRegistry::from_registrations() {
  ActionRegistry registry;
  for (ActionRegistrationNode* node = action_registrations(); node != nullptr; node = node->next) {
    registry.insert(node->registration());
  }
  return registry;
}

void ActionRegistry::insert(const ActionRegistration& registration) {
  std::string_view name = registration.name;
  Builder builder{registration.build, registration.json_schema};
  if (!by_name_.emplace(std::string(name), builder).second) {
    base::fatal(fmt::format(
        "Action with name `{}` already registered (might be registered in `#[action(deprecated_aliases = [...])]`.",
        name));
  }
  for (std::string_view alias : registration.deprecated_aliases) {
    if (!by_name_.emplace(std::string(alias), builder).second) {
      base::fatal(
          fmt::format("Action with name `{}` already registered. `{}` is specified in "
                      "`#[action(deprecated_aliases = [...])]` for action `{}`.",
                      alias, alias, name));
    }
    deprecated_aliases_.emplace(std::string(alias), name);
    all_names_.push_back(alias);
  }
  names_by_type_id_[registration.type_id] = name;
  all_names_.push_back(name);
  if (registration.message) deprecation_messages_.emplace(std::string(name), *registration.message);
  if (registration.documentation) documentation_.emplace(std::string(name), *registration.documentation);
}

const ActionRegistry::Builder* ActionRegistry::find(std::string_view name) const {
  auto found = by_name_.find(name);
  return found == by_name_.end() ? nullptr : &found->second;
}

std::optional<std::string_view> ActionRegistry::name_of(TypeId type) const {
  auto found = names_by_type_id_.find(type);
  if (found == names_by_type_id_.end()) return std::nullopt;
  return found->second;
}

std::optional<std::string_view> ActionRegistry::lookup(const NameMap& map, std::string_view key) {
  auto found = map.find(key);
  if (found == map.end()) return std::nullopt;
  return found->second;
}

std::optional<std::string_view> ActionRegistry::deprecated_alias_target(std::string_view alias) const {
  return lookup(deprecated_aliases_, alias);
}

std::optional<std::string_view> ActionRegistry::deprecation_message(std::string_view name) const {
  return lookup(deprecation_messages_, name);
}

std::optional<std::string_view> ActionRegistry::documentation(std::string_view name) const {
  return lookup(documentation_, name);
}

}  // namespace brix
