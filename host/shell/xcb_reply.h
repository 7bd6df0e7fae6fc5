#pragma once

#include <cstdlib>
#include <memory>

namespace host::shell {

// A reply of xcb, freed with the C allocator that made it.
template <class T>
using XcbReply = std::unique_ptr<T, decltype(&std::free)>;

template <class T>
XcbReply<T> xcb_reply(T* raw) {
  return XcbReply<T>(raw, &std::free);
}

}  // namespace host::shell
