#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "lib/json/number.h"

namespace json {

class JsonValue;

// Reads a parsed value tree with the reading protocol of TextSource, so that one record
// reader serves both. It takes strings out of the tree instead of copying them, so the tree
// is left emptied where it was read. Its errors carry no position.
class ValueSource {
 public:
  explicit ValueSource(JsonValue& root);

  base::Result<Kind> peek();
  base::Result<void> take_null();
  base::Result<bool> take_bool();
  base::Result<Number> take_number();
  base::Result<std::string_view> take_string();
  base::Result<void> take_string(std::string& out);

  base::Result<void> begin_array();
  base::Result<bool> next_element();
  base::Result<void> begin_object();
  base::Result<bool> next_key(std::string_view& key);

  base::Result<void> skip();

  base::Error error(std::string_view message) const;
  base::Error error_at_next(std::string_view message) const;
  base::Error key_error(std::string_view message) const;
  base::Error too_many_elements() const;

 private:
  struct Frame {
    JsonValue* container;
    size_t next;
  };

  JsonValue* current_;
  std::vector<Frame> open_;
};

}  // namespace json
