#pragma once

#include <concepts>
#include <cstdint>

#include "framework/support/shared_string.h"

namespace brix_kit {

// What a select lists: anything with a `label` shown in the list and in the closed select,
// and a `value` a confirmed choice reports (the app's `ChoiceItem`, for one).
template <class Item>
concept SelectItem = std::copyable<Item> && requires(const Item& item) {
  { item.label } -> std::convertible_to<brix::SharedString>;
  { item.value } -> std::convertible_to<uint64_t>;
};

}  // namespace brix_kit
