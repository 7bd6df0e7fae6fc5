/*
 * Writes floating-point values as short decimal text that always shows a fraction or an exponent.
 * One template serves both widths: it picks the notation by magnitude, lets std::to_chars find the
 * digits and then adjusts its output.
 */
#include "lib/json/float_text.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace json {
namespace {

template <class T>
void append_shortest(std::string& out, T value) {
  char buffer[64];
  T magnitude = std::fabs(value);
  // Zero is listed separately because it lies below the lower bound and would otherwise get an
  // exponent.
  if (magnitude == 0 || (magnitude >= T(1e-5) && magnitude < T(1e16))) {
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    std::string_view text(buffer, static_cast<size_t>(result.ptr - buffer));
    out.append(text);
    // Whole values come without a point, so 12 becomes 12.0.
    if (text.find('.') == std::string_view::npos) out.append(".0");
    return;
  }
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string_view text(buffer, static_cast<size_t>(result.ptr - buffer));
  // to_chars writes the exponent as e+16 or e-07; the plain form is e16 and e-7.
  size_t e = text.find('e');
  out.append(text.substr(0, e + 1));
  std::string_view exponent = text.substr(e + 1);
  if (exponent.front() == '-') out.push_back('-');
  if (exponent.front() == '-' || exponent.front() == '+') exponent.remove_prefix(1);
  while (exponent.size() > 1 && exponent.front() == '0') exponent.remove_prefix(1);
  out.append(exponent);
}

}  // namespace

void append_double(std::string& out, double value) { append_shortest(out, value); }

// Stays in float: widened to double, 0.1f would need many more digits.
void append_float(std::string& out, float value) { append_shortest(out, value); }

}  // namespace json
