/*
 * Turns the calling thread's stack into text, from at most 64 frames.
 */
#include "framework/app/backtrace.h"

#include <execinfo.h>

#include <array>
#include <cstdlib>
#include <memory>

namespace brix {

std::string capture_backtrace() {
  std::array<void*, 64> frames;
  int count = backtrace(frames.data(), static_cast<int>(frames.size()));
  // The symbols are one allocated block, so a single free releases them; if it is null, each frame
  // becomes "?".
  std::unique_ptr<char*, decltype(&std::free)> symbols(backtrace_symbols(frames.data(), count), &std::free);
  std::string text;
  // Frame 0 is this function.
  for (int i = 1; i < count; ++i) {
    if (!text.empty()) text += '\n';
    text += symbols ? symbols.get()[i] : "?";
  }
  return text;
}

}  // namespace brix
