/*
 * Appends JSON text to one buffer as the caller names values, keys and containers. Each value
 * first passes through before_value(), which writes the separator it needs, while key() writes the
 * separator for a member and sets `after_key_` so that its value adds none. `has_items_` drives
 * both commas and indentation: its last entry tells whether a comma is due, and its size is the
 * depth. Calls must nest properly, since nothing here checks their order.
 */
#include "lib/json/writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "lib/json/float_text.h"

namespace json {
namespace {

constexpr size_t kInitialCapacity = 128;

// True when one of the eight bytes is a control character, a quote or a backslash; text is
// scanned eight bytes at a time because most of it needs no escape.
bool any_needs_escape(uint64_t bytes) {
  constexpr uint64_t kOnes = 0x0101010101010101;
  constexpr uint64_t kHighBits = 0x8080808080808080;
  auto any_zero = [](uint64_t v) { return (v - kOnes) & ~v & kHighBits; };
  // Subtracting 0x20 sets the high bit of a byte below it: 0x1f gives 0xff, but 0x7f gives 0x5f.
  // Bytes from 0x80 up are masked out by `~bytes`. A borrow can mark a neighbour wrongly, but only
  // next to a real match, so the yes or no for the whole block is exact.
  const uint64_t below_space = (bytes - kOnes * 0x20) & ~bytes & kHighBits;
  return (below_space | any_zero(bytes ^ (kOnes * '"')) | any_zero(bytes ^ (kOnes * '\\'))) != 0;
}

}  // namespace

Writer::Writer(Style style) : style_(style) { out_.reserve(kInitialCapacity); }

void Writer::new_line() {
  out_.push_back('\n');
  out_.append(2 * has_items_.size(), ' ');
}

void Writer::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  // A value at the top level belongs to no container and gets neither comma nor line break.
  if (has_items_.empty()) return;
  if (has_items_.back()) out_.push_back(',');
  has_items_.back() = true;
  if (style_ == Style::pretty) new_line();
}

void Writer::null() {
  before_value();
  out_.append("null");
}

void Writer::boolean(bool value) {
  before_value();
  out_.append(value ? "true" : "false");
}

void Writer::u64(uint64_t value) {
  before_value();
  // The longest integers, UINT64_MAX and INT64_MIN, take 20 characters, so the conversion fits. It
  // writes no terminator, hence the append up to `result.ptr`.
  char buffer[24];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out_.append(buffer, result.ptr);
}

void Writer::i64(int64_t value) {
  before_value();
  char buffer[24];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out_.append(buffer, result.ptr);
}

void Writer::f64(double value) {
  // Tested before before_value() because null() calls that itself; calling it twice would start an
  // array with "[,null".
  if (!std::isfinite(value)) return null();
  before_value();
  append_double(out_, value);
}

void Writer::f32(float value) {
  if (!std::isfinite(value)) return null();
  before_value();
  append_float(out_, value);
}

void Writer::string(std::string_view value) {
  before_value();
  append_quoted(value);
}

// `run` marks the start of the text not yet copied, so unescaped stretches go out in one append.
// For ab"c the block holds a quote: a and b are stepped over singly, then ab is flushed, the
// escape is written, and `run` restarts at c.
void Writer::append_quoted(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out_.push_back('"');
  const char* run = text.data();
  const char* end = text.data() + text.size();
  for (const char* p = run; p != end;) {
    // The last block of the text is padded with spaces, which need no escape.
    const size_t block = std::min<size_t>(8, static_cast<size_t>(end - p));
    uint64_t bytes = 0x2020202020202020;
    std::memcpy(&bytes, p, block);
    if (!any_needs_escape(bytes)) {
      p += block;
      continue;
    }
    // Unsigned, so that UTF-8 bytes from 0x80 up compare as above 0x20 and pass through.
    uint8_t c = static_cast<uint8_t>(*p);
    if (c >= 0x20 && c != '"' && c != '\\') {
      ++p;
      continue;
    }
    out_.append(run, p);
    run = ++p;
    switch (c) {
      case '"': out_.append("\\\""); break;
      case '\\': out_.append("\\\\"); break;
      case '\b': out_.append("\\b"); break;
      case '\f': out_.append("\\f"); break;
      case '\n': out_.append("\\n"); break;
      case '\r': out_.append("\\r"); break;
      case '\t': out_.append("\\t"); break;
      default:
        out_.append("\\u00");
        out_.push_back(kHex[c >> 4]);
        out_.push_back(kHex[c & 0xF]);
    }
  }
  out_.append(run, end);
  out_.push_back('"');
}

void Writer::begin_object() {
  before_value();
  out_.push_back('{');
  has_items_.push_back(false);
}

void Writer::key(std::string_view key) {
  if (has_items_.back()) out_.push_back(',');
  has_items_.back() = true;
  if (style_ == Style::pretty) new_line();
  append_quoted(key);
  out_.push_back(':');
  if (style_ == Style::pretty) out_.push_back(' ');
  after_key_ = true;
}

void Writer::end_container(char close) {
  // Read before the pop discards it. The pop in turn comes before new_line(), so the closing
  // bracket is indented at the level of the enclosing container.
  bool had_items = has_items_.back();
  has_items_.pop_back();
  if (had_items && style_ == Style::pretty) new_line();
  out_.push_back(close);
}

void Writer::end_object() { end_container('}'); }

void Writer::begin_array() {
  before_value();
  out_.push_back('[');
  has_items_.push_back(false);
}

void Writer::end_array() { end_container(']'); }

}  // namespace json
