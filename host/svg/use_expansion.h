#pragma once

#include <cstdint>
#include <span>

namespace host {

// How many elements drawing the document would instantiate through <use> references, counted
// on the markup alone: each use that is drawn directly (outside defs and symbol) counts its
// target and, recursively, what the target's own uses refer to. Cycles count nothing (the
// renderer refuses them itself). The count stops growing once it passes `limit`.
uint64_t count_use_expansion(std::span<const uint8_t> bytes, uint64_t limit);

}  // namespace host
