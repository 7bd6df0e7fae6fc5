/*
 * Implements key lookup and insertion for JSON objects kept as a vector of members, so finding a
 * key is a linear scan.
 */
#include "lib/json/value.h"

namespace json {

JsonValue* JsonObject::find(std::string_view key) {
  for (auto& member : members_) {
    if (member.key == key) return &member.value;
  }
  return nullptr;
}

const JsonValue* JsonObject::find(std::string_view key) const {
  return const_cast<JsonObject*>(this)->find(key);
}

void JsonObject::insert_or_assign(std::string key, JsonValue value) {
  if (JsonValue* existing = find(key)) {
    *existing = std::move(value);
  } else {
    append(std::move(key), std::move(value));
  }
}

void JsonObject::append(std::string key, JsonValue value) {
  // Growth may move the members, so pointers from find() do not survive an append.
  members_.push_back(JsonMember{std::move(key), std::move(value)});
}

// Compares in order: the same members in a different order are unequal.
bool operator==(const JsonObject& a, const JsonObject& b) { return a.members_ == b.members_; }

JsonValue* JsonValue::find(std::string_view key) {
  return is_object() ? as_object().find(key) : nullptr;
}

const JsonValue* JsonValue::find(std::string_view key) const {
  return is_object() ? as_object().find(key) : nullptr;
}

}  // namespace json
