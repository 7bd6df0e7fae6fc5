#include "framework/text_system/text_misuse.h"

#include <atomic>

#include <fmt/format.h>

#include "base/log.h"
#include "framework/text_system/utf8.h"

namespace brix {

namespace {

constexpr size_t kPreviewChars = 32;

// The text in double quotes, with quotes, backslashes and control characters escaped.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (Utf8Walk walk(text); !walk.done();) {
    size_t start = walk.offset();
    char32_t c = walk.next();
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
          out += fmt::format("\\u{{{:x}}}", static_cast<uint32_t>(c));
        } else {
          out += text.substr(start, walk.offset() - start);
        }
    }
  }
  out += '"';
  return out;
}

// The message, ": " and the start of the text quoted: its first 32 characters, with "…"
// when it is longer.
std::string text_misuse_message(std::string_view message, std::string_view text) {
  size_t end = offset_after_chars(text, kPreviewChars);
  std::string preview = quoted(text.substr(0, end));
  if (end < text.size()) preview += "\u2026";
  return fmt::format("{}: {}", message, preview);
}

}  // namespace

void report_text_misuse(std::string_view message, std::string_view text) {
  static std::atomic<bool> reported{false};
  if (!reported.exchange(true)) {
    LOG_ERROR("brix::fast::text", "{}", text_misuse_message(message, text));
  } else {
    LOG_DEBUG("brix::fast::text", "{}", text_misuse_message(message, text));
  }
}

}  // namespace brix
