#pragma once

// The one header that brings asio's coroutine type to the program's code. Every asynchronous
// operation of the program is an Async<T>: a lazy coroutine that runs on the run time's
// threads once it is awaited or spawned.

#include <asio/awaitable.hpp>

namespace kivora::rt {

template <class T = void>
using Async = asio::awaitable<T>;

}  // namespace kivora::rt
