#include "src/rss/html_text.h"

#include <libxml/HTMLparser.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "base/ascii.h"
#include "src/rss/utf8.h"
#include "src/rss/web_address.h"
#include "src/text_truncation/truncate_chars.h"

namespace kivora::rss {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kNoBreakSpace = 0xA0;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Collects text with its white space collapsed, up to one character past the limit, so that
// the cut can tell that there was more.
class TextBuilder {
 public:
  TextBuilder(size_t limit, size_t size_hint) : limit_(limit) {
    out_.reserve(std::min(size_hint, (limit + 1) * 4));
  }

  bool done() const { return done_; }

  void space() {
    if (!out_.empty()) pending_space_ = true;
  }

  void bytes(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && !done_) {
      if (i + 8 <= text.size() && plain_word(text.data() + i)) {
        i += 8;
        continue;
      }
      // One character, or one blank, at a time.
      if (is_space(text[i])) {
        space();
        ++i;
      } else if (text[i] == '\xC2' && i + 1 < text.size() && text[i + 1] == '\xA0') {
        space();
        i += 2;
      } else {
        size_t length = 1;
        while (i + length < text.size() && is_continuation(text[i + length])) ++length;
        add(text.substr(i, length), 1);
        i += length;
      }
    }
  }

  void code_point(char32_t code) {
    if (code == kNoBreakSpace || (code < 0x80 && is_space(static_cast<char>(code)))) {
      space();
      return;
    }
    std::string encoded;
    append_utf8(encoded, code);
    add(encoded, 1);
  }

  std::string finish() && {
    if (characters_ > limit_) return app::truncate_chars(out_, limit_);
    return std::move(out_);
  }

 private:
  // Takes eight bytes at once when they need no change: printable ASCII with no blank that
  // continues a stretch of them or could start one. Most text is made of such words.
  bool plain_word(const char* at) {
    uint64_t word;
    std::memcpy(&word, at, sizeof word);
    constexpr uint64_t kOnes = ~uint64_t{0} / 255;
    constexpr uint64_t kHigh = kOnes * 0x80;
    uint64_t below_blank = (word - kOnes * 0x20) & ~word & kHigh;
    uint64_t above_tilde = ((word + kOnes) | word) & kHigh;
    if ((below_blank | above_tilde) != 0) return false;
    uint64_t zero_where_blank = word ^ (kOnes * 0x20);
    uint64_t blanks = ~(((zero_where_blank & ~kHigh) + ~kHigh) | zero_where_blank | ~kHigh);
    bool first_blank = (blanks & 0x80) != 0;
    bool last_blank = (blanks >> 63) != 0;
    if ((blanks & (blanks << 8)) != 0 || last_blank || (first_blank && (pending_space_ || out_.empty()))) return false;
    size_t characters = pending_space_ ? 9 : 8;
    if (characters_ + characters > limit_ + 1) return false;
    if (pending_space_) out_ += ' ';
    pending_space_ = false;
    out_.append(at, 8);
    characters_ += characters;
    return true;
  }

  // One character, after the blank that waits before it.
  void add(std::string_view character, size_t count) {
    if (pending_space_) {
      pending_space_ = false;
      add(" ", 1);
    }
    if (characters_ > limit_) {
      done_ = true;
      return;
    }
    characters_ += count;
    out_ += character;
  }

  size_t limit_;
  size_t characters_ = 0;
  bool pending_space_ = false;
  bool done_ = false;
  std::string out_;
};

char32_t valid_code_point(uint32_t code) {
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return kReplacement;
  return code;
}

// The character reference at html[at] == '&': its code point and length, or nothing when
// there is none.
struct Reference {
  char32_t code;
  size_t length;
};

std::optional<Reference> read_reference(std::string_view html, size_t at) {
  size_t i = at + 1;
  if (i < html.size() && html[i] == '#') {
    ++i;
    bool hex = i < html.size() && (html[i] == 'x' || html[i] == 'X');
    if (hex) ++i;
    size_t start = i;
    uint32_t code = 0;
    while (i < html.size() && i - start < 8) {
      char c = html[i];
      int digit = is_digit(c) ? c - '0' : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10 : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (digit < 0) break;
      code = code * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
      ++i;
    }
    if (i == start) return std::nullopt;
    if (i < html.size() && html[i] == ';') ++i;
    return Reference{valid_code_point(code), i - at};
  }
  size_t start = i;
  while (i < html.size() && i - start < 32 && (is_letter(html[i]) || is_digit(html[i]))) ++i;
  if (i == start || i >= html.size() || html[i] != ';') return std::nullopt;
  std::string name(html.substr(start, i - start));
  // Not an HTML 4 entity, but XML's and XHTML's.
  if (name == "apos") return Reference{'\'', i + 1 - at};
  const htmlEntityDesc* entity = htmlEntityLookup(reinterpret_cast<const xmlChar*>(name.c_str()));
  if (entity == nullptr) return std::nullopt;
  return Reference{entity->value, i + 1 - at};
}

std::string decode_references(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      if (auto reference = read_reference(text, i)) {
        append_utf8(out, reference->code);
        i += reference->length - 1;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

size_t find_ignoring_case(std::string_view text, std::string_view needle, size_t from) {
  for (size_t i = from; i + needle.size() <= text.size(); ++i) {
    if (base::equal_ignoring_ascii_case(text.substr(i, needle.size()), needle)) return i;
  }
  return std::string_view::npos;
}

bool is_one_of(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::any_of(names.begin(), names.end(),
                     [&](std::string_view known) { return base::equal_ignoring_ascii_case(name, known); });
}

// Elements that start a new line when shown: their tags separate words.
bool is_block(std::string_view name) {
  return is_one_of(name, {"address", "article", "aside", "blockquote", "br", "dd", "div", "dl", "dt", "figcaption",
                          "figure", "footer", "h1", "h2", "h3", "h4", "h5", "h6", "header", "hr", "li", "main",
                          "nav", "ol", "p", "pre", "section", "table", "td", "th", "tr", "ul"});
}

// Elements whose content is not text.
bool is_hidden(std::string_view name) { return is_one_of(name, {"script", "style", "template", "noscript"}); }

struct Tag {
  std::string_view name;
  bool closing = false;
  // Of an <img>: its src, width and height as written.
  std::string_view src;
  std::string_view width;
  std::string_view height;
  // Past the ">".
  size_t end = 0;
};

// The tag at html[at] == '<' followed by a letter or "/".
Tag read_tag(std::string_view html, size_t at) {
  Tag tag;
  size_t i = at + 1;
  if (html[i] == '/') {
    tag.closing = true;
    ++i;
  }
  size_t name_start = i;
  while (i < html.size() && (is_letter(html[i]) || is_digit(html[i]))) ++i;
  tag.name = html.substr(name_start, i - name_start);
  bool image = !tag.closing && base::equal_ignoring_ascii_case(tag.name, "img");
  while (i < html.size() && html[i] != '>') {
    if (is_space(html[i]) || html[i] == '/') {
      ++i;
      continue;
    }
    size_t key_start = i;
    while (i < html.size() && !is_space(html[i]) && html[i] != '=' && html[i] != '>' && html[i] != '/') ++i;
    std::string_view key = html.substr(key_start, i - key_start);
    while (i < html.size() && is_space(html[i])) ++i;
    std::string_view value;
    if (i < html.size() && html[i] == '=') {
      ++i;
      while (i < html.size() && is_space(html[i])) ++i;
      if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
        char quote = html[i++];
        size_t value_start = i;
        while (i < html.size() && html[i] != quote) ++i;
        value = html.substr(value_start, i - value_start);
        if (i < html.size()) ++i;
      } else {
        size_t value_start = i;
        while (i < html.size() && !is_space(html[i]) && html[i] != '>') ++i;
        value = html.substr(value_start, i - value_start);
      }
    }
    if (!image) continue;
    if (base::equal_ignoring_ascii_case(key, "src")) tag.src = value;
    if (base::equal_ignoring_ascii_case(key, "width")) tag.width = value;
    if (base::equal_ignoring_ascii_case(key, "height")) tag.height = value;
  }
  tag.end = i < html.size() ? i + 1 : i;
  return tag;
}

// An address with a scheme other than http or https (data:, javascript:, cid:) names no
// picture the program can fetch; relative ones and web addresses do.
bool is_fetchable(std::string_view src) {
  size_t colon = src.find(':');
  if (colon == std::string_view::npos || src.find_first_of("/?#") < colon) return true;
  std::string_view scheme = src.substr(0, colon);
  return base::equal_ignoring_ascii_case(scheme, "http") || base::equal_ignoring_ascii_case(scheme, "https");
}

// Counters and spacers drawn as a 1-pixel picture are no image of the item.
bool is_pixel(const Tag& tag) {
  auto tiny = [](std::string_view size) { return size == "0" || size == "1" || size == "1px"; };
  return tiny(trim_ascii_space(tag.width)) || tiny(trim_ascii_space(tag.height));
}

// Past the markup that starts with "<!" or "<?" at html[at].
size_t skip_declaration(std::string_view html, size_t at) {
  if (html.substr(at).starts_with("<!--")) {
    size_t end = html.find("-->", at + 4);
    return end == std::string_view::npos ? html.size() : end + 3;
  }
  size_t end = html.find('>', at);
  return end == std::string_view::npos ? html.size() : end + 1;
}

// Where the next "<" or "&" is, from `from` on; `next_tag` keeps the "<" found last time
// (npos at first).
size_t next_markup(std::string_view html, size_t from, size_t& next_tag) {
  if (next_tag == std::string_view::npos || next_tag < from) {
    const void* tag = std::memchr(html.data() + from, '<', html.size() - from);
    next_tag = tag == nullptr ? html.size() : static_cast<const char*>(tag) - html.data();
  }
  const void* reference = std::memchr(html.data() + from, '&', next_tag - from);
  return reference == nullptr ? next_tag : static_cast<const char*>(reference) - html.data();
}

}  // namespace

HtmlDigest digest_html(std::string_view html, size_t max_chars, bool find_image) {
  TextBuilder text(max_chars, html.size());
  HtmlDigest digest;
  size_t i = 0;
  size_t run_start = 0;
  auto flush_run = [&](size_t end) {
    if (end > run_start) text.bytes(html.substr(run_start, end - run_start));
  };
  size_t next_tag = std::string_view::npos;
  while (i < html.size()) {
    i = next_markup(html, i, next_tag);
    if (i >= html.size() || (text.done() && (!find_image || !digest.first_image.empty()))) break;
    char c = html[i];
    if (c == '&') {
      if (auto reference = read_reference(html, i)) {
        flush_run(i);
        text.code_point(reference->code);
        i += reference->length;
        run_start = i;
        continue;
      }
    } else if (c == '<' && i + 1 < html.size()) {
      char next = html[i + 1];
      if (next == '!' || next == '?') {
        flush_run(i);
        i = skip_declaration(html, i);
        run_start = i;
        continue;
      }
      if (is_letter(next) || (next == '/' && i + 2 < html.size() && is_letter(html[i + 2]))) {
        flush_run(i);
        Tag tag = read_tag(html, i);
        i = tag.end;
        if (is_block(tag.name)) text.space();
        if (find_image && digest.first_image.empty() && !is_pixel(tag)) {
          std::string src(trim_ascii_space(decode_references(tag.src)));
          if (!src.empty() && is_fetchable(src)) digest.first_image = std::move(src);
        }
        if (!tag.closing && is_hidden(tag.name)) {
          std::string closing = "</" + std::string(tag.name);
          size_t end = find_ignoring_case(html, closing, i);
          i = end == std::string_view::npos ? html.size() : read_tag(html, end).end;
        }
        run_start = i;
        continue;
      }
    }
    ++i;
  }
  flush_run(std::min(i, html.size()));
  digest.text = std::move(text).finish();
  return digest;
}

std::string plain_text(std::string_view text, size_t max_chars) {
  TextBuilder builder(max_chars, text.size());
  builder.bytes(text);
  return std::move(builder).finish();
}

}  // namespace kivora::rss
