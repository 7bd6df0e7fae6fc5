#pragma once

// Reading helpers shared by the feed tests.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "lib/json/json.h"

namespace kivora::testing_support {

// The record read from JSON text; a failure fails the test and gives the default record.
template <class T>
T read_text(std::string_view text) {
  auto result = json::json_read_document<T>(text);
  if (!result) {
    ADD_FAILURE() << "reading " << text << ": " << result.error().to_string();
    return T{};
  }
  return std::move(result).take();
}

// The record read through a parsed value tree.
template <class T>
T read_tree(std::string_view text) {
  auto tree = json::json_parse_value(text);
  if (!tree) {
    ADD_FAILURE() << "parsing " << text << ": " << tree.error().to_string();
    return T{};
  }
  auto result = json::json_read_value<T>(std::move(*tree));
  if (!result) {
    ADD_FAILURE() << "reading the tree of " << text << ": " << result.error().to_string();
    return T{};
  }
  return std::move(result).take();
}

// The error of reading JSON text, with its position; empty when the read succeeds.
template <class T>
std::string text_error(std::string_view text) {
  auto result = json::json_read_document<T>(text);
  return result ? std::string() : result.error().to_string();
}

// The error of reading JSON text without its " at line L column C".
template <class T>
std::string text_error_message(std::string_view text) {
  std::string error = text_error<T>(text);
  return error.substr(0, error.rfind(" at line "));
}

// The error of reading the value tree of a well-formed text; empty when the read succeeds.
template <class T>
std::string tree_error(std::string_view text) {
  auto tree = json::json_parse_value(text);
  if (!tree) return "not well-formed: " + tree.error().to_string();
  auto result = json::json_read_value<T>(std::move(*tree));
  return result ? std::string() : result.error().to_string();
}

// A document that fails to read, on both roads.
struct BadDocument {
  std::string_view document;
  std::string_view text_error;  // without its position
  std::string_view tree_error = {};  // empty: the same as text_error
};

template <class T>
void expect_read_errors(std::initializer_list<BadDocument> cases) {
  for (const BadDocument& c : cases) {
    EXPECT_EQ(text_error_message<T>(c.document), c.text_error) << c.document;
    EXPECT_EQ(tree_error<T>(c.document), c.tree_error.empty() ? c.text_error : c.tree_error) << c.document;
  }
}

// Text read and written again, compact.
template <class T>
std::string rewrite(std::string_view text) {
  return json::json_write_compact(read_text<T>(text));
}

}  // namespace kivora::testing_support
