/*
 * Walks an already parsed value tree as a pull reader. `current_` points at the value to be read
 * next, and `open_` stacks the containers being read, each with the index of its next child.
 * next_element() and next_key() set `current_`; taking, skipping or opening that value clears it.
 * A container has no closing call: the step that finds no more children pops it and answers false.
 */
#include "lib/json/value_source.h"

#include <cassert>

#include <fmt/format.h>

#include "lib/json/value.h"

namespace json {

ValueSource::ValueSource(JsonValue& root) : current_(&root) {}

base::Error ValueSource::error(std::string_view message) const {
  return base::Error(std::string(message));
}

base::Error ValueSource::error_at_next(std::string_view message) const { return error(message); }

base::Error ValueSource::key_error(std::string_view message) const { return error(message); }

base::Error ValueSource::too_many_elements() const {
  // Needs an open array on top of the stack. The length is that of the whole array, not the number
  // of elements read so far.
  size_t length = open_.back().container->as_array().size();
  return error(fmt::format("invalid length {}, expected fewer elements in array", length));
}

base::Result<Kind> ValueSource::peek() {
  assert(current_);
  return current_->kind();
}

base::Result<void> ValueSource::take_null() {
  current_ = nullptr;
  return {};
}

base::Result<bool> ValueSource::take_bool() {
  bool value = current_->as_bool();
  current_ = nullptr;
  return value;
}

base::Result<Number> ValueSource::take_number() {
  Number value = current_->as_number();
  current_ = nullptr;
  return value;
}

base::Result<std::string_view> ValueSource::take_string() {
  std::string_view value = current_->as_string();
  current_ = nullptr;
  return value;
}

base::Result<void> ValueSource::take_string(std::string& out) {
  out = std::move(current_->as_string());
  current_ = nullptr;
  return {};
}

base::Result<void> ValueSource::begin_array() {
  open_.push_back(Frame{current_, 0});
  current_ = nullptr;
  return {};
}

base::Result<bool> ValueSource::next_element() {
  Frame& frame = open_.back();
  JsonArray& array = frame.container->as_array();
  if (frame.next == array.size()) {
    open_.pop_back();
    return false;
  }
  // The index moves on before the element is read, so a nested container can push its own frame
  // meanwhile. With two elements the calls hand out 0, then 1, then find `next` equal to the size.
  current_ = &array[frame.next++];
  return true;
}

base::Result<void> ValueSource::begin_object() {
  open_.push_back(Frame{current_, 0});
  current_ = nullptr;
  return {};
}

base::Result<bool> ValueSource::next_key(std::string_view& key) {
  Frame& frame = open_.back();
  JsonObject& object = frame.container->as_object();
  if (frame.next == object.size()) {
    open_.pop_back();
    return false;
  }
  JsonMember& member = object[frame.next++];
  key = member.key;
  current_ = &member.value;
  return true;
}

base::Result<void> ValueSource::skip() {
  // Dropping the pointer passes over a whole subtree, because the parent's frame already stands at
  // the following child.
  current_ = nullptr;
  return {};
}

}  // namespace json
