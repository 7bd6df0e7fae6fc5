#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "src/runtime/async.h"

namespace kivora::rt {

// Waits for the first of several waits and gives its position in the list. The waits start in
// a fresh random order each time, so that when several are ready at once none is favoured for
// ever. The others are then cancelled, and all have ended before select returns. A wait that
// completes while another has already won keeps what it did, so pass waits that take nothing
// (sleeps, Receiver::ready) where losing a value would matter. An exception of the winning wait
// is rethrown.
Async<std::size_t> select(std::vector<Async<void>> waits);

template <class... Waits>
Async<std::size_t> select(Async<void> first, Waits... rest) {
  std::vector<Async<void>> waits;
  waits.reserve(1 + sizeof...(rest));
  waits.push_back(std::move(first));
  (waits.push_back(std::move(rest)), ...);
  return select(std::move(waits));
}

}  // namespace kivora::rt
