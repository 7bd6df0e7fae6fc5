#include "src/feeds/rss/html_text.h"

#include <libxml/HTMLparser.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>

#include "base/ascii.h"
#include "src/feeds/rss/utf8.h"
#include "src/feeds/text_truncation/truncate_chars.h"

namespace kivora::rss {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kNoBreakSpace = 0xA0;

bool is_html_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// How many bytes from the start need no change: printable ASCII with no blank after a blank.
// Eight bytes are looked at together while they can be.
size_t clean_prefix(std::string_view text, bool after_blank) {
  static_assert(std::endian::native == std::endian::little, "the first byte is the lowest");
  constexpr uint64_t kOnes = ~uint64_t{0} / 255;
  constexpr uint64_t kHigh = kOnes * 0x80;
  size_t i = 0;
  uint64_t blank_before = after_blank ? 1 : 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + i, sizeof word);
    uint64_t below_blank = (word - kOnes * 0x20) & ~word & kHigh;
    uint64_t above_tilde = ((word + kOnes) | word) & kHigh;
    if ((below_blank | above_tilde) != 0) break;
    uint64_t zero_where_blank = word ^ (kOnes * 0x20);
    uint64_t blanks = ~(((zero_where_blank & ~kHigh) + ~kHigh) | zero_where_blank | ~kHigh);
    if ((blanks & ((blanks << 8) | (blank_before << 7))) != 0) break;
    blank_before = blanks >> 63;
  }
  bool previous_blank = blank_before != 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c < 0x20 || c > 0x7E || (c == ' ' && previous_blank)) break;
    previous_blank = c == ' ';
  }
  return i;
}

// Collects text with its white space collapsed, up to one character past the limit, so that
// the cut can tell that there was more.
class TextBuilder {
 public:
  TextBuilder(size_t limit, size_t size_hint) : limit_(limit) { out_.reserve(std::min(size_hint, (limit + 1) * 4)); }

  bool done() const { return done_; }

  void space() {
    if (!out_.empty()) pending_space_ = true;
  }

  void bytes(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && !done_) {
      // A blank first would follow another one, or lead the text.
      size_t clean = clean_prefix(text.substr(i), pending_space_ || out_.empty());
      if (clean > 0 && take_plain(text.substr(i, clean))) {
        i += clean;
        continue;
      }
      // One character, or one blank, at a time.
      char c = text[i];
      if (is_html_space(c)) {
        space();
        ++i;
      } else if (c == '\xC2' && i + 1 < text.size() && text[i + 1] == '\xA0') {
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
    if (code == kNoBreakSpace || (code < 0x80 && is_html_space(static_cast<char>(code)))) {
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
  // Text that needs no change, taken whole: a blank at its end waits, like any blank. False
  // when it would pass the limit.
  bool take_plain(std::string_view plain) {
    bool last_blank = plain.back() == ' ';
    if (last_blank) plain.remove_suffix(1);
    size_t characters = plain.size() + (pending_space_ && !plain.empty() ? 1 : 0);
    if (characters_ + characters > limit_ + 1) return false;
    if (!plain.empty()) {
      if (pending_space_) out_ += ' ';
      out_ += plain;
      pending_space_ = false;
    }
    characters_ += characters;
    pending_space_ = pending_space_ || last_blank;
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
      int digit = base::is_ascii_digit(c)                   ? c - '0'
                  : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                : -1;
      if (digit < 0) break;
      code = code * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
      ++i;
    }
    if (i == start) return std::nullopt;
    if (i < html.size() && html[i] == ';') ++i;
    return Reference{valid_code_point(code), i - at};
  }
  size_t start = i;
  while (i < html.size() && i - start < 32 && (base::is_ascii_letter(html[i]) || base::is_ascii_digit(html[i]))) ++i;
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

enum class TagKind : uint8_t {
  inline_text,
  // Starts a new line when shown: its tags separate words.
  block,
  // Holds no text: script, style and the like.
  hidden,
};

TagKind kind_of_tag(std::string_view name) {
  // By length, so that a name is compared with a few others at most.
  static constexpr std::string_view kBlocks[11] = {
      "",
      "p",
      "br dd dl dt h1 h2 h3 h4 h5 h6 hr li ol td th tr ul",
      "div nav pre",
      "main",
      "aside table",
      "figure footer header section",
      "address article",
      "",
      "",
      "blockquote figcaption",
  };
  if (name.empty() || name.size() >= std::size(kBlocks)) return TagKind::inline_text;
  char lower[std::size(kBlocks)];
  for (size_t i = 0; i < name.size(); ++i) lower[i] = base::ascii_lower(name[i]);
  std::string_view key(lower, name.size());
  std::string_view blocks = kBlocks[name.size()];
  for (size_t at = 0; at < blocks.size(); at += name.size() + 1) {
    if (blocks.substr(at, name.size()) == key) return TagKind::block;
  }
  if (key == "script" || key == "style" || key == "template" || key == "noscript") return TagKind::hidden;
  return TagKind::inline_text;
}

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
  while (i < html.size() && (base::is_ascii_letter(html[i]) || base::is_ascii_digit(html[i]))) ++i;
  tag.name = html.substr(name_start, i - name_start);
  bool image = !tag.closing && base::equal_ignoring_ascii_case(tag.name, "img");
  while (i < html.size() && html[i] != '>') {
    if (is_html_space(html[i]) || html[i] == '/') {
      ++i;
      continue;
    }
    size_t key_start = i;
    while (i < html.size() && !is_html_space(html[i]) && html[i] != '=' && html[i] != '>' && html[i] != '/') ++i;
    std::string_view key = html.substr(key_start, i - key_start);
    while (i < html.size() && is_html_space(html[i])) ++i;
    std::string_view value;
    if (i < html.size() && html[i] == '=') {
      ++i;
      while (i < html.size() && is_html_space(html[i])) ++i;
      if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
        char quote = html[i++];
        size_t value_start = i;
        i = std::min(html.find(quote, i), html.size());
        value = html.substr(value_start, i - value_start);
        if (i < html.size()) ++i;
      } else {
        size_t value_start = i;
        while (i < html.size() && !is_html_space(html[i]) && html[i] != '>') ++i;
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
  return tiny(base::trim_ascii_whitespace(tag.width)) || tiny(base::trim_ascii_whitespace(tag.height));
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
      if (base::is_ascii_letter(next) || (next == '/' && i + 2 < html.size() && base::is_ascii_letter(html[i + 2]))) {
        flush_run(i);
        Tag tag = read_tag(html, i);
        i = tag.end;
        TagKind kind = kind_of_tag(tag.name);
        if (kind == TagKind::block) text.space();
        if (find_image && digest.first_image.empty() && !is_pixel(tag)) {
          std::string src(base::trim_ascii_whitespace(decode_references(tag.src)));
          if (!src.empty() && is_fetchable(src)) digest.first_image = std::move(src);
        }
        if (!tag.closing && kind == TagKind::hidden) {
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
