#pragma once

#include <string>

namespace brix {

// The calling thread's stack, one frame a line, innermost first.
std::string capture_backtrace();

}  // namespace brix
