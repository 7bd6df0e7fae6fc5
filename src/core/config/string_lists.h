#pragma once

// Edits of the ordered string lists the configuration keeps (source ids, channel uuids):
// entries are compared by their exact bytes (no case folding, no trimming), every copy of a
// repeated entry is treated alike, and the entries kept stay in their order.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace kivora {

namespace detail {
template <class Given>
bool is_listed(const std::string& entry, const Given& given) {
  return std::ranges::any_of(given, [&](const auto& text) { return std::string_view(text) == entry; });
}
}  // namespace detail

// Removes the entries equal to one of `given`; an empty `given` keeps them all.
template <class Given>
void remove_listed(std::vector<std::string>& list, const Given& given) {
  std::erase_if(list, [&](const std::string& entry) { return detail::is_listed(entry, given); });
}

// Keeps only the entries equal to one of `given`; an empty `given` empties the list.
template <class Given>
void keep_listed(std::vector<std::string>& list, const Given& given) {
  std::erase_if(list, [&](const std::string& entry) { return !detail::is_listed(entry, given); });
}

// Removes every entry equal to `text`.
inline void remove_one(std::vector<std::string>& list, std::string_view text) {
  std::erase_if(list, [&](const std::string& entry) { return entry == text; });
}

}  // namespace kivora
