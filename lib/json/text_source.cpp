/*
 * Parses JSON text by moving one cursor forward through a caller-owned buffer, without building
 * tokens or a tree. A caller asks peek() for the kind of the next value, which also moves past
 * white space, and then calls the matching take or begin method, since those look at the current
 * byte directly. Arrays and objects share one stepping routine, next_item(), along with a depth
 * count and a first-item flag. Strings come back as views into the input, or into a scratch buffer
 * when they hold escapes. Line and column are worked out from the cursor when an error is built.
 */
#include "lib/json/text_source.h"

#include <locale.h>

#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

namespace json {
namespace {

// Opening the 128th nested array or object fails.
constexpr int kMaxDepth = 127;

// Bytes that stand in a string as they are: printable ASCII other than '"' and '\'.
constexpr std::array<bool, 256> make_plain_table() {
  std::array<bool, 256> table{};
  // The loop runs to 0x7F, so DEL counts as plain. Control characters and bytes from 0x80 up stay
  // false, which makes the string loops stop and examine them.
  for (int c = 0x20; c < 0x80; ++c) table[c] = c != '"' && c != '\\';
  return table;
}
constexpr std::array<bool, 256> kPlain = make_plain_table();

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The lead byte carries the high bits and each later byte carries six more: U+00E9 becomes C3 A9.
// Surrogates are not filtered here, because take_escape() has paired or refused them before the
// call.
void append_utf8(std::string& out, uint32_t code_point) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

// Reads a decimal literal that has a fraction or an exponent or is too long for 64 bits.
// Sets out_of_range only for magnitudes beyond the double range; tiny ones become 0.
double parse_double(const char* first, const char* last, bool& out_of_range) {
  double value = 0;
  auto result = std::from_chars(first, last, value);
  // The caller has already matched the number grammar, so the range is one whole literal and the
  // end pointer in result needs no check.
  if (result.ec == std::errc()) return value;
  // from_chars refuses underflow and overflow alike; strtod in the C locale tells them apart.
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
  // strtod_l needs a terminating null, which a slice of the input does not have.
  std::string literal(first, last);
  value = strtod_l(literal.c_str(), nullptr, c_locale);
  out_of_range = std::isinf(value);
  return value;
}

}  // namespace

// The text is not copied, so the buffer must outlive the reader and the string views that point
// into it.
TextSource::TextSource(std::string_view text)
    : begin_(text.data()), cur_(text.data()), end_(text.data() + text.size()) {}

base::Error TextSource::error_at(size_t consumed, std::string_view message) const {
  size_t line = 1;
  size_t line_start = 0;
  for (const char* p = begin_; p < begin_ + consumed;) {
    const void* newline = std::memchr(p, '\n', static_cast<size_t>(begin_ + consumed - p));
    if (!newline) break;
    p = static_cast<const char*>(newline) + 1;
    ++line;
    line_start = static_cast<size_t>(p - begin_);
  }
  return base::Error(fmt::format("{} at line {} column {}", message, line, consumed - line_start));
}

base::Error TextSource::error(std::string_view message) const {
  return error_at(consumed(), message);
}

// At the end of the input there is no next byte to count, so the position is the same as that of
// error().
base::Error TextSource::error_at_next(std::string_view message) {
  return error_at(cur_ < end_ ? consumed() + 1 : consumed(), message);
}

base::Error TextSource::key_error(std::string_view message) const {
  return error_at(key_end_, message);
}

base::Error TextSource::too_many_elements() { return error_at_next("trailing characters"); }

// isspace would also accept form feed and vertical tab, which JSON does not allow as white space.
void TextSource::skip_white_space() {
  while (cur_ != end_ && (*cur_ == ' ' || *cur_ == '\n' || *cur_ == '\r' || *cur_ == '\t')) ++cur_;
}

// Decides by the first byte and leaves it in place, so a repeated call gives the same answer.
// Spelling is checked later: "trux" is announced as a boolean and fails in take_bool().
base::Result<Kind> TextSource::peek() {
  skip_white_space();
  if (cur_ == end_) return error("EOF while parsing a value");
  switch (*cur_) {
    case 'n': return Kind::null;
    case 't':
    case 'f': return Kind::boolean;
    case '"': return Kind::string;
    case '[': return Kind::array;
    case '{': return Kind::object;
    default:
      if (*cur_ == '-' || is_digit(*cur_)) return Kind::number;
      return error_at_next("expected value");
  }
}

// Letters are taken one at a time, so "trux" fails on its fourth byte. Whatever follows a complete
// literal is left for the next call to judge.
base::Result<void> TextSource::take_literal(std::string_view rest) {
  ++cur_;  // the first letter, which peek() has seen
  for (char expected : rest) {
    if (cur_ == end_) return error("EOF while parsing a value");
    if (*cur_ != expected) return error_at_next("expected ident");
    ++cur_;
  }
  return {};
}

base::Result<void> TextSource::take_null() {
  assert(cur_ != end_ && *cur_ == 'n');
  return take_literal("ull");
}

base::Result<bool> TextSource::take_bool() {
  assert(cur_ != end_ && (*cur_ == 't' || *cur_ == 'f'));
  if (*cur_ == 't') {
    TRY(take_literal("rue"));
    return true;
  }
  TRY(take_literal("alse"));
  return false;
}

// Needs peek() to have announced a number, because the first byte is read without an end check.
// The grammar is walked first; the result form is chosen afterwards.
base::Result<Number> TextSource::take_number() {
  const char* start = cur_;
  bool negative = *cur_ == '-';
  if (negative) ++cur_;
  // Demands at least one digit, which is what refuses "-", "1." and "1e+".
  auto take_digits = [this]() -> base::Result<void> {
    if (cur_ == end_) return error("EOF while parsing a value");
    if (!is_digit(*cur_)) return error_at_next("invalid number");
    while (cur_ != end_ && is_digit(*cur_)) ++cur_;
    return {};
  };

  uint64_t magnitude = 0;
  bool fits = true;
  if (cur_ != end_ && *cur_ == '0') {
    ++cur_;
    if (cur_ != end_ && is_digit(*cur_)) return error_at_next("invalid number");
  } else {
    const char* digits = cur_;
    TRY(take_digits());
    for (const char* p = digits; p != cur_; ++p) {
      uint64_t digit = static_cast<uint64_t>(*p - '0');
      // Tests before multiplying, so magnitude cannot wrap. For 18446744073709551615 the last step
      // compares 1844674407370955161 with an equal bound and passes; a final 6 lowers the bound by
      // one and clears fits. Breaking out loses nothing, since cur_ is already past the digits.
      if (magnitude > (UINT64_MAX - digit) / 10) {
        fits = false;
        break;
      }
      magnitude = magnitude * 10 + digit;
    }
  }
  bool integer = true;
  if (cur_ != end_ && *cur_ == '.') {
    ++cur_;
    TRY(take_digits());
    integer = false;
  }
  if (cur_ != end_ && (*cur_ == 'e' || *cur_ == 'E')) {
    ++cur_;
    if (cur_ != end_ && (*cur_ == '+' || *cur_ == '-')) ++cur_;
    TRY(take_digits());
    integer = false;
  }

  if (integer && fits) {
    if (!negative) return Number::from_u64(magnitude);
    // Integers have no negative zero, so -0 becomes a double to keep its sign.
    if (magnitude == 0) return Number::from_f64(-0.0);
    // A magnitude of exactly 2^63 is the lowest int64_t. Unsigned subtraction wraps by rule: for
    // -5, 0 - 5 is 2^64 - 5, which converts to -5. Larger magnitudes fall through to a double.
    if (magnitude <= uint64_t{1} << 63) return Number::from_i64(static_cast<int64_t>(0 - magnitude));
  }
  bool out_of_range = false;
  double value = parse_double(start, cur_, out_of_range);
  if (out_of_range) return error("number out of range");
  return Number::from_f64(value);
}

base::Result<std::string_view> TextSource::take_string() {
  assert(cur_ != end_ && *cur_ == '"');
  ++cur_;
  const char* start = cur_;
  for (;;) {
    while (cur_ != end_ && kPlain[static_cast<uint8_t>(*cur_)]) ++cur_;
    if (cur_ == end_) return error("EOF while parsing a string");
    uint8_t c = static_cast<uint8_t>(*cur_);
    if (c == '"') {
      // Without a backslash the text needs no decoding, so the answer is a slice of the input.
      std::string_view text(start, static_cast<size_t>(cur_ - start));
      ++cur_;
      return text;
    }
    // cur_ still rests on the backslash, so the slow path can copy what precedes it and then
    // decode the escape itself.
    if (c == '\\') return take_escaped_string(start);
    if (c < 0x20) return error_at_next("control character (\\u0000-\\u001F) found while parsing a string");
    TRY(take_utf8_sequence());
  }
}

// The slow path of take_string, once a backslash shows that the text must be decoded.
base::Result<std::string_view> TextSource::take_escaped_string(const char* start) {
  // This overwrites the last decoded string, so an earlier view into scratch_ must no longer be in
  // use.
  scratch_.assign(start, cur_);
  for (;;) {
    const char* run = cur_;
    while (cur_ != end_ && kPlain[static_cast<uint8_t>(*cur_)]) ++cur_;
    scratch_.append(run, cur_);
    if (cur_ == end_) return error("EOF while parsing a string");
    uint8_t c = static_cast<uint8_t>(*cur_);
    if (c == '"') {
      ++cur_;
      return std::string_view(scratch_);
    }
    if (c == '\\') {
      TRY(take_escape());
    } else if (c < 0x20) {
      return error_at_next("control character (\\u0000-\\u001F) found while parsing a string");
    } else {
      const char* sequence = cur_;
      TRY(take_utf8_sequence());
      scratch_.append(sequence, cur_);
    }
  }
}

base::Result<void> TextSource::take_escape() {
  ++cur_;  // the backslash
  if (cur_ == end_) return error("EOF while parsing a string");
  // The letter is taken before it is judged, so error() places an invalid escape on that letter.
  char c = *cur_++;
  switch (c) {
    case '"': scratch_.push_back('"'); return {};
    case '\\': scratch_.push_back('\\'); return {};
    case '/': scratch_.push_back('/'); return {};
    case 'b': scratch_.push_back('\b'); return {};
    case 'f': scratch_.push_back('\f'); return {};
    case 'n': scratch_.push_back('\n'); return {};
    case 'r': scratch_.push_back('\r'); return {};
    case 't': scratch_.push_back('\t'); return {};
    case 'u': break;
    default: return error("invalid escape");
  }
  uint32_t unit = TRY(take_hex4());
  if (unit >= 0xDC00 && unit <= 0xDFFF) return error("lone leading surrogate in hex escape");
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    if (cur_ == end_) return error("EOF while parsing a string");
    if (*cur_ != '\\') return error_at_next("unexpected end of hex escape");
    ++cur_;
    if (cur_ == end_) return error("EOF while parsing a string");
    if (*cur_ != 'u') return error_at_next("unexpected end of hex escape");
    ++cur_;
    uint32_t trail = TRY(take_hex4());
    if (trail < 0xDC00 || trail > 0xDFFF) return error("lone leading surrogate in hex escape");
    unit = 0x10000 + ((unit - 0xD800) << 10) + (trail - 0xDC00);
  }
  append_utf8(scratch_, unit);
  return {};
}

base::Result<uint32_t> TextSource::take_hex4() {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    if (cur_ == end_) return error("EOF while parsing a string");
    char c = *cur_;
    uint32_t digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<uint32_t>(c - 'A' + 10);
    } else {
      // cur_ moves after a digit is accepted, so a bad one is reported at its own column.
      return error_at_next("invalid escape");
    }
    value = value * 16 + digit;
    ++cur_;
  }
  return value;
}

// Checks one multi-byte UTF-8 sequence at cur_ and steps over it.
base::Result<void> TextSource::take_utf8_sequence() {
  // Both callers have ruled out bytes below 0x80. What the ranges below leave out is a stray
  // continuation byte, the overlong leads C0 and C1, and F5 upward.
  uint8_t lead = static_cast<uint8_t>(*cur_);
  int length;
  uint8_t low = 0x80;
  uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;       // overlong
    if (lead == 0xED) high = 0x9F;      // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;       // overlong
    if (lead == 0xF4) high = 0x8F;      // beyond U+10FFFF
  } else {
    return error_at_next("invalid unicode code point");
  }
  ++cur_;
  for (int i = 1; i < length; ++i) {
    if (cur_ == end_) return error("EOF while parsing a string");
    uint8_t c = static_cast<uint8_t>(*cur_);
    if (c < low || c > high) return error_at_next("invalid unicode code point");
    // The narrowed range applies to the second byte alone. ED A0 80 fails at A0, because high is
    // 9F there.
    low = 0x80;
    high = 0xBF;
    ++cur_;
  }
  return {};
}

base::Result<void> TextSource::take_string(std::string& out) {
  // If the string is malformed this returns first, and out keeps its old content.
  std::string_view text = TRY(take_string());
  out.assign(text);
  return {};
}

base::Result<void> TextSource::enter() {
  // Checked before the bracket is taken, so the error lands on the bracket that goes too deep.
  if (depth_ == kMaxDepth) return error_at_next("recursion limit exceeded");
  ++depth_;
  ++cur_;
  first_ = true;
  return {};
}

base::Result<void> TextSource::begin_array() {
  assert(cur_ != end_ && *cur_ == '[');
  return enter();
}

base::Result<void> TextSource::begin_object() {
  assert(cur_ != end_ && *cur_ == '{');
  return enter();
}

// Steps to the next item of the innermost container, or past its end (answering false).
base::Result<bool> TextSource::next_item(char close, std::string_view eof_message,
                                         std::string_view separator_message) {
  skip_white_space();
  if (cur_ == end_) return error(eof_message);
  if (*cur_ == close) {
    ++cur_;
    --depth_;
    // One flag serves every level: the container around the one just closed has already had an
    // item, so false is right for it.
    first_ = false;
    return false;
  }
  if (first_) {
    first_ = false;
    return true;
  }
  // A close has been ruled out above, so a later item must start with a comma.
  if (*cur_ != ',') return error_at_next(separator_message);
  ++cur_;
  skip_white_space();
  if (cur_ == end_) return error("EOF while parsing a value");
  // Refuses [1,] here, while the second comma of [1,,2] passes and is refused by peek().
  if (*cur_ == close) return error_at_next("trailing comma");
  return true;
}

base::Result<bool> TextSource::next_element() {
  return next_item(']', "EOF while parsing a list", "expected `,` or `]`");
}

// The key may lie in scratch_, so the caller must use or copy it before reading the value.
base::Result<bool> TextSource::next_key(std::string_view& key) {
  if (!TRY(next_item('}', "EOF while parsing an object", "expected `,` or `}`"))) return false;
  // When next_item() answers true, cur_ is on a byte that is not white space, so no end check is
  // needed.
  if (*cur_ != '"') return error_at_next("key must be a string");
  key = TRY(take_string());
  // Recorded before the colon, so key_error() can still point at the key after reading has moved
  // on.
  key_end_ = consumed();
  skip_white_space();
  if (cur_ == end_) return error("EOF while parsing an object");
  if (*cur_ != ':') return error_at_next("expected `:`");
  ++cur_;
  return true;
}

// Goes through the ordinary take methods, so a skipped 1e400 or bad escape still fails. The
// recursion is bounded by the depth check in enter().
base::Result<void> TextSource::skip() {
  switch (TRY(peek())) {
    case Kind::null: return take_null();
    case Kind::boolean: TRY(take_bool()); return {};
    case Kind::number: TRY(take_number()); return {};
    case Kind::string: TRY(take_string()); return {};
    case Kind::array:
      TRY(begin_array());
      while (TRY(next_element())) TRY(skip());
      return {};
    case Kind::object: {
      TRY(begin_object());
      std::string_view key;
      while (TRY(next_key(key))) TRY(skip());
      return {};
    }
  }
  return {};
}

// Meant for after the top-level value: in "1 2" the leftover 2 is reported at column 3.
base::Result<void> TextSource::finish() {
  skip_white_space();
  if (cur_ != end_) return error_at_next("trailing characters");
  return {};
}

}  // namespace json
