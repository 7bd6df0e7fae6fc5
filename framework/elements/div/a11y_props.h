#pragma once

#include <cstdint>
#include <optional>

#include "framework/support/shared_string.h"
#include "host/a11y/tree.h"

namespace brix {

// What an element declares of itself to assistive tools; unset fields leave the node's
// property unset.
struct A11yProps {
  std::optional<double> numeric_value{}, min_numeric_value{}, max_numeric_value{}, numeric_value_step{};
  std::optional<uint64_t> level{}, position_in_set{}, size_of_set{};
  std::optional<uint64_t> row_index{}, column_index{}, row_count{}, column_count{};
  std::optional<SharedString> author_id{}, label{}, description{}, keyboard_shortcut{}, value{}, placeholder{};
  std::optional<bool> selected{}, expanded{};
  std::optional<host::a11y::Orientation> orientation{};
  std::optional<host::a11y::Toggled> toggled{};
};

}  // namespace brix
