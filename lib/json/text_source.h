#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/result.h"
#include "lib/json/number.h"

namespace json {

// The pull reader over a whole JSON document held in memory. It reads in one pass, builds
// nothing it is not asked for, and gives every failure as one message ending in
// " at line L column C": the line counts from 1, the column counts the bytes of that line up
// to the byte at which reading stopped.
//
// The reading protocol, shared with ValueSource (see codec.h):
//   peek()                  the kind of the next value, after white space;
//   take_null/bool/number/string   take the value peek() announced;
//   begin_array(), then next_element() before each element until it answers false;
//   begin_object(), then next_key(key) before each member's value until it answers false;
//   skip()                  passes over the next value, checking that it is well-formed.
class TextSource {
 public:
  explicit TextSource(std::string_view text);

  base::Result<Kind> peek();
  base::Result<void> take_null();
  base::Result<bool> take_bool();
  base::Result<Number> take_number();
  // The view stays valid until the next call on this source.
  base::Result<std::string_view> take_string();
  base::Result<void> take_string(std::string& out);

  base::Result<void> begin_array();
  base::Result<bool> next_element();
  base::Result<void> begin_object();
  base::Result<bool> next_key(std::string_view& key);

  base::Result<void> skip();

  // Succeeds when nothing but white space is left.
  base::Result<void> finish();

  // An error placed after the last byte taken.
  base::Error error(std::string_view message) const;
  // An error placed on the next byte, which counts as read.
  base::Error error_at_next(std::string_view message);
  // An error placed at the end of the last key that next_key() gave.
  base::Error key_error(std::string_view message) const;
  // The failure for an element beyond those a fixed-length array form holds.
  base::Error too_many_elements();

 private:
  size_t consumed() const { return static_cast<size_t>(cur_ - begin_); }
  base::Error error_at(size_t consumed, std::string_view message) const;
  void skip_white_space();
  base::Result<void> take_literal(std::string_view rest);
  base::Result<void> enter();
  base::Result<bool> next_item(char close, std::string_view eof_message, std::string_view separator_message);
  base::Result<std::string_view> take_escaped_string(const char* start);
  base::Result<void> take_escape();
  base::Result<uint32_t> take_hex4();
  base::Result<void> take_utf8_sequence();

  const char* begin_;
  const char* cur_;
  const char* end_;
  int depth_ = 0;
  // No element or member has been taken yet in the innermost open container.
  bool first_ = false;
  size_t key_end_ = 0;
  std::string scratch_;
};

}  // namespace json
