#include "src/core/i18n/catalogue.h"

#include <optional>

namespace kivora::i18n {

namespace {

// Code points with the Unicode White_Space property.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// The code point encoded by `bytes` (a whole UTF-8 sequence), or nothing when it is not one.
std::optional<char32_t> decode(std::string_view bytes) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (bytes.size() == 1 && byte(0) < 0x80) return byte(0);
  if (bytes.size() == 2 && (byte(0) & 0xE0) == 0xC0) return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
  if (bytes.size() == 3 && (byte(0) & 0xF0) == 0xE0) {
    return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
  }
  return std::nullopt;  // four-byte characters are never white space
}

size_t sequence_length(unsigned char lead) { return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4; }

std::string_view trim_white_space(std::string_view text) {
  while (!text.empty()) {
    size_t length = std::min(sequence_length(static_cast<unsigned char>(text.front())), text.size());
    auto c = decode(text.substr(0, length));
    if (!c || !is_white_space(*c)) break;
    text.remove_prefix(length);
  }
  while (!text.empty()) {
    size_t start = text.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 && text.size() - start < 3) --start;
    auto c = decode(text.substr(start));
    if (!c || !is_white_space(*c)) break;
    text.remove_suffix(text.size() - start);
  }
  return text;
}

// The content of a quoted string, or nothing when `text` is not one.
std::optional<std::string> read_quoted(std::string_view text) {
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') return std::nullopt;
  std::string_view inner = text.substr(1, text.size() - 2);
  std::string out;
  for (size_t i = 0; i < inner.size(); ++i) {
    if (inner[i] != '\\' || i + 1 == inner.size()) {
      out += inner[i];
      continue;
    }
    switch (char next = inner[++i]) {
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      default: out += '\\'; out += next;
    }
  }
  return out;
}

enum class State { None, Msgid, Msgstr };

}  // namespace

Catalogue parse_po_catalogue(std::string_view text) {
  Catalogue catalogue;
  State state = State::None;
  std::string msgid;
  std::string msgstr;
  auto commit = [&] {
    if (!msgid.empty() && !msgstr.empty()) catalogue.insert_or_assign(msgid, msgstr);
    msgid.clear();
    msgstr.clear();
  };

  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    line = trim_white_space(line);  // also drops the carriage return of a CR LF ending

    if (line.empty()) {
      if (state == State::Msgstr) {
        commit();
        state = State::None;
      }
    } else if (line.starts_with('#')) {
      // a comment
    } else if (line.starts_with("msgid ")) {
      if (state == State::Msgstr) commit();
      msgid.clear();
      msgstr.clear();
      if (auto quoted = read_quoted(trim_white_space(line.substr(6)))) msgid += *quoted;
      state = State::Msgid;
    } else if (line.starts_with("msgstr ")) {
      if (auto quoted = read_quoted(trim_white_space(line.substr(7)))) msgstr += *quoted;
      state = State::Msgstr;
    } else if (line.starts_with('"')) {
      if (auto quoted = read_quoted(line)) {
        if (state == State::Msgid) msgid += *quoted;
        if (state == State::Msgstr) msgstr += *quoted;
      }
    }
  }
  if (state == State::Msgstr) commit();
  return catalogue;
}

}  // namespace kivora::i18n
