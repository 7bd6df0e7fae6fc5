#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace json {

// Builds a JSON document in one growing buffer. Compact output has no white space at all;
// pretty output puts every member and element on a line of its own, indented by two spaces
// per level, with ": " after keys, and writes empty containers as {} and []. Neither form
// ends with a line break.
//
// Inside an object, key() comes before each member's value.
class Writer {
 public:
  enum class Style : uint8_t { compact, pretty };

  explicit Writer(Style style = Style::compact);

  void null();
  void boolean(bool value);
  void u64(uint64_t value);
  void i64(int64_t value);
  // NaN and the infinities are written as null.
  void f64(double value);
  void f32(float value);
  void string(std::string_view value);

  void begin_object();
  void key(std::string_view key);
  void end_object();
  void begin_array();
  void end_array();

  std::string take() && { return std::move(out_); }

 private:
  void before_value();
  void new_line();
  void append_quoted(std::string_view text);
  void end_container(char close);

  std::string out_;
  Style style_;
  bool after_key_ = false;
  // One entry per open container: whether it holds anything yet.
  std::vector<bool> has_items_;
};

}  // namespace json
