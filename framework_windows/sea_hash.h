#pragma once

#include <cstdint>
#include <string_view>

namespace brix_windows {

// SeaHash (64-bit) of the bytes, from its standard initial state.
uint64_t sea_hash(std::string_view bytes);

}  // namespace brix_windows
