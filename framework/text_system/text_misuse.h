#pragma once

#include <string_view>

namespace brix {

// Logs a text element used out of its order, with the start of its text quoted: the first
// report of the process as an error, every later one at Debug level.
void report_text_misuse(std::string_view message, std::string_view text);

}  // namespace brix
