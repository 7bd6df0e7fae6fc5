#include "src/feeds/rss/input_repair.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "base/ascii.h"
#include "src/feeds/rss/utf8.h"

namespace kivora::rss {
namespace {

// Windows-1252 at 0x80 to 0x9F; the five bytes it leaves undefined stay the C1 controls of the
// same number, as browsers read them. From 0xA0 on it is Latin-1.
constexpr std::array<char16_t, 32> kWindows1252High = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                                       0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t windows_1252(unsigned char byte) {
  if (byte >= 0x80 && byte < 0xA0) return kWindows1252High[byte - 0x80];
  return byte;
}

bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The value of the declaration's encoding="…", or empty.
std::string_view declared_encoding(std::string_view head) {
  if (!head.starts_with("<?xml")) return {};
  std::string_view declaration = head.substr(0, head.find("?>"));
  size_t at = declaration.find("encoding");
  if (at == std::string_view::npos) return {};
  size_t i = at + 8;
  while (i < declaration.size() && is_xml_space(declaration[i])) ++i;
  if (i >= declaration.size() || declaration[i] != '=') return {};
  ++i;
  while (i < declaration.size() && is_xml_space(declaration[i])) ++i;
  if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\'')) return {};
  char quote = declaration[i++];
  size_t end = declaration.find(quote, i);
  if (end == std::string_view::npos) return {};
  return declaration.substr(i, end - i);
}

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

constexpr size_t kIncomplete = static_cast<size_t>(-1);

// The length of the valid UTF-8 sequence that starts at bytes[at] (a byte of 0x80 or more);
// 0 when it is invalid, kIncomplete when the bytes end before it could be told.
size_t sequence_length(std::string_view bytes, size_t at) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  unsigned char lead = byte(at);
  size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  for (size_t i = 1; i < length; ++i) {
    if (at + i >= bytes.size()) return kIncomplete;
    unsigned char next = byte(at + i);
    if (i == 1 ? (next < low || next > high) : !is_continuation(next)) return 0;
  }
  return length;
}

// XML 1.0 allows no C0 control but tab, line feed and carriage return, not even as a reference.
bool is_forbidden_control(unsigned char byte) { return byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r'; }

// Sixteen bytes at once that need no look: none below 0x20 (seen as signed, the bytes of 0x80
// and more are below it too).
bool plain_block(const char* at) {
  using Block = signed char __attribute__((vector_size(16)));
  Block bytes;
  std::memcpy(&bytes, at, sizeof bytes);
  Block below = bytes < 0x20;
  uint64_t halves[2];
  std::memcpy(halves, &below, sizeof halves);
  return (halves[0] | halves[1]) == 0;
}

}  // namespace

InputRepair InputRepair::for_document(std::string_view head) {
  std::string_view encoding = declared_encoding(head);
  bool utf8 = encoding.empty() || base::equal_ignoring_ascii_case(encoding, "utf-8") ||
              base::equal_ignoring_ascii_case(encoding, "utf8");
  return InputRepair(utf8);
}

std::string_view InputRepair::feed(std::string_view bytes, bool last) {
  if (!utf8_) return bytes;
  if (!carry_.empty()) {
    joined_.assign(carry_);
    carry_.clear();
    joined_ += bytes;
    bytes = joined_;
  }
  out_.clear();
  size_t clean_from = 0;
  size_t i = 0;
  auto keep_clean = [&](size_t end) { out_.append(bytes.data() + clean_from, end - clean_from); };
  while (i < bytes.size()) {
    if (i + 16 <= bytes.size() && plain_block(bytes.data() + i)) {
      i += 16;
      continue;
    }
    unsigned char byte = static_cast<unsigned char>(bytes[i]);
    if (byte < 0x80) {
      if (is_forbidden_control(byte)) {
        keep_clean(i);
        clean_from = i + 1;
      }
      ++i;
      continue;
    }
    size_t length = sequence_length(bytes, i);
    if (length == kIncomplete && !last) {
      carry_.assign(bytes.substr(i));
      bytes = bytes.substr(0, i);
      break;
    }
    if (length != 0 && length != kIncomplete) {
      i += length;
      continue;
    }
    keep_clean(i);
    append_utf8(out_, windows_1252(byte));
    clean_from = ++i;
  }
  // Untouched: no copy.
  if (clean_from == 0 && out_.empty()) return bytes;
  keep_clean(bytes.size());
  return out_;
}

}  // namespace kivora::rss
