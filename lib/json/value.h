#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lib/json/number.h"

namespace json {

class JsonValue;
struct JsonMember;
using JsonArray = std::vector<JsonValue>;

// The members of a JSON object in document order. A key is held once: setting a key that is
// already there keeps its place and replaces its value.
class JsonObject {
 public:
  using iterator = std::vector<JsonMember>::iterator;
  using const_iterator = std::vector<JsonMember>::const_iterator;

  size_t size() const;
  bool empty() const;
  iterator begin();
  iterator end();
  const_iterator begin() const;
  const_iterator end() const;
  JsonMember& operator[](size_t index);
  const JsonMember& operator[](size_t index) const;

  JsonValue* find(std::string_view key);
  const JsonValue* find(std::string_view key) const;

  void insert_or_assign(std::string key, JsonValue value);

  // Appends without looking for the key; the caller knows it is new.
  void append(std::string key, JsonValue value);

  friend bool operator==(const JsonObject&, const JsonObject&);

 private:
  std::vector<JsonMember> members_;
};

// A parsed JSON document.
class JsonValue {
 public:
  JsonValue() = default;
  JsonValue(std::nullptr_t);
  JsonValue(bool value);
  JsonValue(Number value);
  JsonValue(std::string value);
  JsonValue(const char* value);
  JsonValue(JsonArray value);
  JsonValue(JsonObject value);

  Kind kind() const { return static_cast<Kind>(data_.index()); }
  bool is_null() const { return kind() == Kind::null; }
  bool is_bool() const { return kind() == Kind::boolean; }
  bool is_number() const { return kind() == Kind::number; }
  bool is_string() const { return kind() == Kind::string; }
  bool is_array() const { return kind() == Kind::array; }
  bool is_object() const { return kind() == Kind::object; }

  // Each accessor requires the value to be of its kind.
  bool as_bool() const { return std::get<bool>(data_); }
  const Number& as_number() const { return std::get<Number>(data_); }
  const std::string& as_string() const { return std::get<std::string>(data_); }
  std::string& as_string() { return std::get<std::string>(data_); }
  const JsonArray& as_array() const { return std::get<JsonArray>(data_); }
  JsonArray& as_array() { return std::get<JsonArray>(data_); }
  const JsonObject& as_object() const { return std::get<JsonObject>(data_); }
  JsonObject& as_object() { return std::get<JsonObject>(data_); }

  // The member's value when this is an object that has the key, else null.
  JsonValue* find(std::string_view key);
  const JsonValue* find(std::string_view key) const;

  friend bool operator==(const JsonValue&, const JsonValue&) = default;

 private:
  // The order of the alternatives follows Kind.
  std::variant<std::nullptr_t, bool, Number, std::string, JsonArray, JsonObject> data_;
};

struct JsonMember {
  std::string key;
  JsonValue value;

  friend bool operator==(const JsonMember&, const JsonMember&) = default;
};

// Defined here, where JsonMember is complete.
inline JsonValue::JsonValue(std::nullptr_t) {}
inline JsonValue::JsonValue(bool value) : data_(value) {}
inline JsonValue::JsonValue(Number value) : data_(value) {}
inline JsonValue::JsonValue(std::string value) : data_(std::move(value)) {}
inline JsonValue::JsonValue(const char* value) : data_(std::string(value)) {}
inline JsonValue::JsonValue(JsonArray value) : data_(std::move(value)) {}
inline JsonValue::JsonValue(JsonObject value) : data_(std::move(value)) {}
inline size_t JsonObject::size() const { return members_.size(); }
inline bool JsonObject::empty() const { return members_.empty(); }
inline JsonObject::iterator JsonObject::begin() { return members_.begin(); }
inline JsonObject::iterator JsonObject::end() { return members_.end(); }
inline JsonObject::const_iterator JsonObject::begin() const { return members_.begin(); }
inline JsonObject::const_iterator JsonObject::end() const { return members_.end(); }
inline JsonMember& JsonObject::operator[](size_t index) { return members_[index]; }
inline const JsonMember& JsonObject::operator[](size_t index) const { return members_[index]; }

}  // namespace json
