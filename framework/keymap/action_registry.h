#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/fx_hash.h"
#include "base/result.h"
#include "framework/keymap/action.h"

namespace brix {

// Every action type of the program by name: what keymaps and menus name actions by. Built
// once, by the App, from the registrations the action types made before it started.
class ActionRegistry {
 public:
  struct Builder {
    base::Result<std::unique_ptr<Action>> (*build)(json::JsonValue value);
    std::optional<json::JsonValue> (*json_schema)();
  };

  // A registry of every registration on the process-wide list, in the list's order.
  static ActionRegistry from_registrations();

  // Adds one action type. A name or deprecated alias that is already known is a broken
  // contract and ends the program.
  void insert(const ActionRegistration& registration);

  const Builder* find(std::string_view name) const;
  std::optional<std::string_view> name_of(TypeId type) const;
  // Every name and alias, in registration order, each type's aliases before its name.
  const std::vector<std::string_view>& all_names() const { return all_names_; }
  // The name an alias stands for.
  std::optional<std::string_view> deprecated_alias_target(std::string_view alias) const;
  std::optional<std::string_view> deprecation_message(std::string_view name) const;
  std::optional<std::string_view> documentation(std::string_view name) const;

 private:
  using NameMap = std::unordered_map<std::string, std::string_view, base::FxHash<std::string>, std::equal_to<>>;
  static std::optional<std::string_view> lookup(const NameMap& map, std::string_view key);

  std::unordered_map<std::string, Builder, base::FxHash<std::string>, std::equal_to<>> by_name_;
  base::FxHashMap<TypeId, std::string_view> names_by_type_id_;
  std::vector<std::string_view> all_names_;
  NameMap deprecated_aliases_;
  NameMap deprecation_messages_;
  NameMap documentation_;
};

}  // namespace brix
