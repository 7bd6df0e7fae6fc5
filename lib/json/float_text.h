#pragma once

#include <string>

namespace json {

// Appends the shortest decimal text that reads back to the same finite value: positional
// with at least one fractional digit (12.0, 0.25) for magnitudes from 1e-5 up to 1e16,
// exponent notation (1e16, 2.5e-7) beyond.
void append_double(std::string& out, double value);
void append_float(std::string& out, float value);

}  // namespace json
