#include "src/feeds/rss/xml_feed.h"

#include <fmt/format.h>
#include <libxml/parser.h>
#include <libxml/xmlreader.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "base/ascii.h"
#include "src/feeds/rss/base64.h"
#include "src/feeds/rss/entry_draft.h"
#include "src/feeds/rss/input_repair.h"
#include "src/feeds/rss/vocabulary.h"
#include "src/feeds/rss/web_address.h"

namespace kivora::rss {
namespace {

constexpr std::string_view kEmptyFeed = "empty feed response";
// What the parser is given at a time.
constexpr size_t kChunkBytes = 64 * 1024;
// Enough of the document's start to hold its XML declaration.
constexpr size_t kHeadBytes = 1024;
// No title, text or address needs more; the rest of a longer one is not kept.
constexpr size_t kMaxFieldBytes = 512 * 1024;
// Without DTDs, entity substitution or network; CDATA as plain text.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOCDATA;

base::Error invalid_feed(std::string_view reason) {
  return base::Error(fmt::format("invalid JSON or XML feed: {}", reason));
}

class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : rest_(bytes) {}

  base::Result<std::string_view> next() override {
    std::string_view chunk = rest_.substr(0, kChunkBytes);
    rest_.remove_prefix(chunk.size());
    return chunk;
  }

 private:
  std::string_view rest_;
};

// Hands the document to the parser: without a leading byte-order mark and white space (feeds
// that print a blank line before their XML declaration are common), repaired on the way.
class InputPump {
 public:
  explicit InputPump(ByteSource& source) : source_(source) {}

  // Reads the document's start; false when there is nothing but a mark and white space.
  base::Result<bool> start() {
    bool mark_checked = false;
    auto strip = [&] {
      if (!mark_checked && (head_.size() >= 3 || ended_)) {
        if (head_.starts_with("\xEF\xBB\xBF")) head_.erase(0, 3);
        mark_checked = true;
      }
      if (mark_checked) head_.erase(0, std::min(head_.find_first_not_of(" \t\r\n"), head_.size()));
    };
    while (head_.size() < kHeadBytes && !ended_) {
      std::string_view chunk = TRY(source_.next());
      ended_ = chunk.empty();
      head_ += chunk;
      strip();
    }
    if (head_.empty()) return false;
    repair_ = InputRepair::for_document(head_);
    pending_ = repair_->feed(head_, ended_);
    return true;
  }

  static int read(void* context, char* buffer, int length) {
    return static_cast<InputPump*>(context)->read(buffer, length);
  }

  std::optional<base::Error>& source_error() { return error_; }

 private:
  int read(char* buffer, int length) {
    while (pending_.empty()) {
      if (ended_) return 0;
      auto chunk = source_.next();
      if (!chunk) {
        error_ = std::move(chunk).error();
        return -1;
      }
      ended_ = chunk->empty();
      pending_ = repair_->feed(*chunk, ended_);
    }
    size_t count = std::min(static_cast<size_t>(length), pending_.size());
    std::memcpy(buffer, pending_.data(), count);
    pending_.remove_prefix(count);
    return static_cast<int>(count);
  }

  ByteSource& source_;
  std::optional<InputRepair> repair_;
  // Repaired bytes not yet given to the parser: a view of the source's chunk or the repair's.
  std::string_view pending_;
  // The document's start, read ahead.
  std::string head_;
  bool ended_ = false;
  std::optional<base::Error> error_;
};

// The parser's first error, with its place.
void keep_first_error(void* context, xmlErrorPtr error) {
  auto* message = static_cast<std::string*>(context);
  if (error == nullptr || error->level < XML_ERR_ERROR || !message->empty()) return;
  std::string_view text = error->message != nullptr ? base::trim_ascii_whitespace(error->message) : "malformed XML";
  *message = fmt::format("{} at line {} column {}", text, error->line, error->int2);
}

struct ReaderFree {
  void operator()(xmlTextReaderPtr reader) const { xmlFreeTextReader(reader); }
};
using Reader = std::unique_ptr<xmlTextReader, ReaderFree>;

// The attributes any feed element may carry that the reader looks at, while the reader stays
// on the element.
struct Attributes {
  std::optional<std::string_view> base;
  std::string_view lang;
  std::string_view url;
  std::string_view href;
  std::string_view type;
  std::string_view mode;  // Atom 0.3: "escaped", "base64" or "xml"
  std::string_view medium;
  std::string_view width;
  std::string_view rel;
  std::string_view is_permalink;
  std::optional<std::string_view> src;
};

enum class Role : uint8_t {
  root,
  channel,
  channel_image,
  entry,
  media_group,
  media_content,
  media_group_content,
  // An element whose text is collected.
  field,
  // An element inside such a one.
  field_child,
};

// Where the text of a field goes, and what is done with it at its end.
enum class Target : uint8_t { text, markup, address };

struct Field {
  Target target = Target::text;
  std::string* text = nullptr;
  MarkupText* markup = nullptr;
  // Of an address: where the resolved address goes.
  std::string* resolved = nullptr;
};

struct Frame {
  Role role;
  bool pushed_base;
};

std::string_view as_view(const xmlChar* text) {
  return text == nullptr ? std::string_view() : std::string_view(reinterpret_cast<const char*>(text));
}

uint64_t parse_width(std::string_view text) {
  text = base::trim_ascii_whitespace(text);
  uint64_t width = 0;
  std::from_chars(text.data(), text.data() + text.size(), width);
  return width;
}

bool has_mode(const Attributes& attributes, std::string_view mode) {
  return base::equal_ignoring_ascii_case(base::trim_ascii_whitespace(attributes.mode), mode);
}

TextKind atom_text_kind(const Attributes& attributes) {
  std::string_view type = base::trim_ascii_whitespace(attributes.type);
  if (base::equal_ignoring_ascii_case(type, "html") || base::equal_ignoring_ascii_case(type, "text/html")) {
    // Atom 0.3's inline HTML is markup whose text stands as written, as in XHTML.
    return has_mode(attributes, "xml") ? TextKind::xhtml : TextKind::html;
  }
  if (base::equal_ignoring_ascii_case(type, "xhtml") ||
      base::equal_ignoring_ascii_case(type, "application/xhtml+xml")) {
    return TextKind::xhtml;
  }
  return TextKind::text;
}

// A media type whose content is neither text nor XML, such as application/octet-stream.
bool names_opaque_media_type(std::string_view type) {
  type = base::trim_ascii_whitespace(type);
  std::size_t slash = type.find('/');
  if (slash == std::string_view::npos) return false;
  if (base::starts_with_ignoring_ascii_case(type, "text/")) return false;
  std::string_view subtype = type.substr(slash + 1);
  std::size_t parameters = subtype.find(';');
  subtype = base::trim_ascii_whitespace(subtype.substr(0, parameters));
  return !base::equal_ignoring_ascii_case(subtype, "xml") && !base::ends_with_ignoring_ascii_case(subtype, "+xml");
}

// An enclosure or link that names a picture: by its type, or by its file name when it has no type.
bool names_image(std::string_view type, std::string_view address) {
  type = base::trim_ascii_whitespace(type);
  if (type.empty()) return has_image_extension(address);
  return base::starts_with_ignoring_ascii_case(type, "image/");
}

// media:content that is a picture: so marked, or not marked at all.
bool is_image_media(const Attributes& attributes) {
  std::string_view medium = base::trim_ascii_whitespace(attributes.medium);
  std::string_view type = base::trim_ascii_whitespace(attributes.type);
  if (!medium.empty()) return base::equal_ignoring_ascii_case(medium, "image");
  return type.empty() || base::starts_with_ignoring_ascii_case(type, "image/");
}

void append_escaped(std::string& out, std::string_view text, bool quotes) {
  for (char c : text) {
    if (c == '<') {
      out += "&lt;";
    } else if (c == '&') {
      out += "&amp;";
    } else if (c == '"' && quotes) {
      out += "&quot;";
    } else {
      out += c;
    }
  }
}

// Appends up to the field limit, never cutting a UTF-8 sequence.
void append_capped(std::string& out, std::string_view text) {
  if (out.size() >= kMaxFieldBytes) return;
  size_t room = kMaxFieldBytes - out.size();
  if (text.size() > room) {
    while (room > 0 && (static_cast<unsigned char>(text[room]) & 0xC0) == 0x80) --room;
    text = text.substr(0, room);
  }
  out += text;
}

// Streams over one document and builds the channel.
class FeedParser {
 public:
  // `parse_error` is where the parser's error handler puts its first error.
  FeedParser(xmlTextReaderPtr reader, std::string_view feed_address, const std::string& parse_error, size_t max_items)
      : reader_(reader), parse_error_(parse_error), items_(max_items) {
    bases_.emplace_back(feed_address);
  }

  base::Result<XmlFeed> run(bool strict) {
    int status = xmlTextReaderRead(reader_);
    while (status == 1 && !finished_) {
      status = on_node();
      if (!error_.empty()) return base::Error(error_);
    }
    // Whatever follows the root element is not read.
    if (!finished_) return invalid_feed(parse_error_.empty() ? std::string_view("malformed XML") : parse_error_);
    if (strict && feed_.entries > 0 && items_.offered() == 0) return no_images_error();
    feed_.items_with_image = items_.offered();
    feed_.channel.items = items_.take();
    fill_channel(channel_, feed_.channel);
    return std::move(feed_);
  }

 private:
  // Handles the current node; the status of the move to the next one.
  int on_node() {
    switch (xmlTextReaderNodeType(reader_)) {
      case XML_READER_TYPE_ELEMENT:
        return on_element();
      case XML_READER_TYPE_END_ELEMENT:
        on_end_element();
        break;
      case XML_READER_TYPE_TEXT:
      case XML_READER_TYPE_CDATA:
      case XML_READER_TYPE_WHITESPACE:
      case XML_READER_TYPE_SIGNIFICANT_WHITESPACE:
        if (field_.text != nullptr) on_text(as_view(xmlTextReaderConstValue(reader_)));
        break;
      default:
        // Entity references among them: declared entities are not expanded.
        break;
    }
    return finished_ ? 1 : xmlTextReaderRead(reader_);
  }

  int on_element() {
    xmlNodePtr element = xmlTextReaderCurrentNode(reader_);
    std::string_view name = as_view(element->name);
    Vocabulary vocabulary = vocabulary_of(element->ns != nullptr ? as_view(element->ns->href) : std::string_view());
    bool empty = xmlTextReaderIsEmptyElement(reader_) == 1;
    read_attributes(element);
    element_base_ = &bases_.back();
    if (attributes_.base && resolve_web_address(bases_.back(), *attributes_.base, own_base_))
      element_base_ = &own_base_;

    std::optional<Role> role;
    if (frames_.empty()) {
      if (!is_feed_root(vocabulary, name)) {
        error_ = fmt::format("not an RSS, RDF or Atom feed: the root element is <{}>", name);
        return 1;
      }
      role = Role::root;
      take_language();
    } else {
      switch (frames_.back().role) {
        case Role::root:
        case Role::channel:
          role = channel_child(vocabulary, name);
          break;
        case Role::channel_image:
          if (vocabulary == Vocabulary::rss && name == "url") {
            role = open_address(channel_.image_url);
          }
          break;
        case Role::entry:
          role = entry_child(vocabulary, name);
          break;
        case Role::media_group:
          role = media_child(vocabulary, name, entry_.group_content, entry_.group_thumbnail, Role::media_group_content);
          break;
        case Role::media_content:
          role = media_child(vocabulary, name, entry_.media_content, entry_.media_thumbnail, std::nullopt);
          break;
        case Role::media_group_content:
          role = media_child(vocabulary, name, entry_.group_content, entry_.group_thumbnail, std::nullopt);
          break;
        case Role::field:
        case Role::field_child:
          role = Role::field_child;
          open_markup_tag(name);
          break;
      }
    }

    if (!role) return empty ? xmlTextReaderRead(reader_) : xmlTextReaderNext(reader_);
    if (empty) {
      end_of(*role, name);
      return xmlTextReaderRead(reader_);
    }
    bool push_base = element_base_ == &own_base_;
    if (push_base) bases_.push_back(std::move(own_base_));
    frames_.push_back(Frame{*role, push_base});
    return xmlTextReaderRead(reader_);
  }

  void on_end_element() {
    if (frames_.empty()) return;
    Frame frame = frames_.back();
    bool named = frame.role == Role::field_child;
    end_of(frame.role, named ? as_view(xmlTextReaderConstLocalName(reader_)) : std::string_view());
    frames_.pop_back();
    if (frame.pushed_base) bases_.pop_back();
  }

  void on_text(std::string_view text) {
    if (field_.target == Target::markup && field_.markup->kind == TextKind::xhtml) {
      std::string escaped;
      append_escaped(escaped, text, false);
      append_capped(*field_.text, escaped);
    } else {
      append_capped(*field_.text, text);
    }
  }

  // The end of an element of the role (at once, for an empty element); its name is needed for
  // a field's child only.
  void end_of(Role role, std::string_view name) {
    switch (role) {
      case Role::root:
        finished_ = true;
        break;
      case Role::entry:
        offer_entry();
        break;
      case Role::field:
        close_field();
        break;
      case Role::field_child:
        if (field_.target == Target::markup && field_.markup->kind != TextKind::text) {
          std::string& raw = field_.markup->raw;
          raw += "</";
          raw += name;
          raw += '>';
        }
        break;
      default:
        break;
    }
  }

  // An entry that lists its picture and is older than every item kept is only counted: its
  // texts are never digested for an item that would be dropped.
  void offer_entry() {
    if (!listed_image(entry_).empty() && !items_.keeps(first_date(entry_))) {
      items_.pass_over();
      return;
    }
    if (FeedItem item; assemble_item(entry_, item)) items_.offer(std::move(item));
  }

  static bool is_feed_root(Vocabulary vocabulary, std::string_view name) {
    return (vocabulary == Vocabulary::rss && name == "rss") || (vocabulary == Vocabulary::rdf && name == "RDF") ||
           (vocabulary == Vocabulary::atom && name == "feed");
  }

  void take_language() {
    if (channel_.xml_lang.empty()) channel_.xml_lang = attributes_.lang;
  }

  std::optional<Role> channel_child(Vocabulary vocabulary, std::string_view name) {
    bool rss = vocabulary == Vocabulary::rss;
    bool atom = vocabulary == Vocabulary::atom;
    if (rss && name == "channel") {
      take_language();
      return Role::channel;
    }
    if ((rss && name == "item") || (atom && name == "entry")) {
      ++feed_.entries;
      entry_.clear();
      return Role::entry;
    }
    if ((rss || atom) && name == "title")
      return atom ? open_atom_markup(channel_.title) : open_markup(channel_.title, TextKind::html);
    if (atom && (name == "subtitle" || name == "tagline")) return open_atom_markup(channel_.description);
    if (rss && name == "description") return open_markup(channel_.description, TextKind::html);
    if ((rss || vocabulary == Vocabulary::dublin_core) && name == "language") return open_text(channel_.language);
    if (rss && name == "image") return Role::channel_image;
    if (atom && name == "icon") return open_address(channel_.icon);
    if (atom && name == "logo") return open_address(channel_.logo);
    return std::nullopt;
  }

  std::optional<Role> entry_child(Vocabulary vocabulary, std::string_view name) {
    switch (vocabulary) {
      case Vocabulary::rss:
        if (name == "title") return open_markup(entry_.title, TextKind::html);
        if (name == "link") return open_address(entry_.link);
        if (name == "description") return open_markup(entry_.summary, TextKind::html);
        if (name == "guid") {
          entry_.guid_is_permalink =
              !base::equal_ignoring_ascii_case(base::trim_ascii_whitespace(attributes_.is_permalink), "false");
          return open_text(entry_.guid);
        }
        if (name == "pubDate") return open_text(entry_.pub_date);
        if (name == "enclosure") offer_first(entry_.enclosure_image, attributes_.url, attributes_.type);
        return std::nullopt;
      case Vocabulary::atom:
        if (name == "title") return open_atom_markup(entry_.title);
        if (name == "summary") return open_atom_markup(entry_.summary);
        // Content given by reference is not fetched.
        if (name == "content" && !attributes_.src) return open_atom_markup(entry_.content);
        if (name == "id") return open_text(entry_.atom_id);
        if (name == "published" || name == "issued" || name == "created") return open_text(entry_.published);
        if (name == "updated" || name == "modified") return open_text(entry_.updated);
        if (name == "link") on_atom_link();
        return std::nullopt;
      case Vocabulary::content_module:
        if (name == "encoded") return open_markup(entry_.content, TextKind::html);
        return std::nullopt;
      case Vocabulary::dublin_core:
        if (name == "date") return open_text(entry_.dc_date);
        return std::nullopt;
      case Vocabulary::media_rss:
        if (name == "group") return Role::media_group;
        return media_child(vocabulary, name, entry_.media_content, entry_.media_thumbnail, Role::media_content);
      case Vocabulary::itunes:
        if (name == "image" && entry_.itunes_image.empty()) resolve(attributes_.href, entry_.itunes_image);
        return std::nullopt;
      default:
        return std::nullopt;
    }
  }

  // media:content and media:thumbnail; a media:content may hold thumbnails of its own, and
  // becomes `content_role` when it is not empty.
  std::optional<Role> media_child(Vocabulary vocabulary, std::string_view name, ImageCandidate& content,
                                  ImageCandidate& thumbnail, std::optional<Role> content_role) {
    if (vocabulary != Vocabulary::media_rss) return std::nullopt;
    if (name == "thumbnail") offer(thumbnail);
    if (name != "content") return std::nullopt;
    if (is_image_media(attributes_)) offer(content);
    return content_role;
  }

  void offer(ImageCandidate& candidate) {
    uint64_t width = parse_width(attributes_.width);
    if (candidate.wants(width) && resolve(attributes_.url, candidate.url)) candidate.width = width;
  }

  void on_atom_link() {
    std::string_view rel = base::trim_ascii_whitespace(attributes_.rel);
    if (rel.empty() || rel == "alternate") {
      if (entry_.alternate_link.empty()) resolve(attributes_.href, entry_.alternate_link);
    } else if (rel == "enclosure") {
      offer_first(entry_.atom_enclosure, attributes_.href, attributes_.type);
    }
  }

  void offer_first(std::string& slot, std::string_view address, std::string_view type) {
    if (slot.empty() && names_image(type, address)) resolve(address, slot);
  }

  bool resolve(std::string_view reference, std::string& out) {
    return resolve_web_address(*element_base_, reference, out);
  }

  // The first of each field counts; a repeated one is skipped.
  std::optional<Role> open_text(std::string& text) {
    if (!text.empty()) return std::nullopt;
    field_ = Field{.target = Target::text, .text = &text};
    return Role::field;
  }

  std::optional<Role> open_address(std::string& resolved) {
    if (!resolved.empty()) return std::nullopt;
    address_text_.clear();
    field_ = Field{.target = Target::address, .text = &address_text_, .resolved = &resolved};
    return Role::field;
  }

  std::optional<Role> open_markup(MarkupText& markup, TextKind kind) {
    if (markup.present) return std::nullopt;
    markup.kind = kind;
    markup.base64 = has_mode(attributes_, "base64");
    markup.base = *element_base_;
    field_ = Field{.target = Target::markup, .text = &markup.raw, .markup = &markup};
    return Role::field;
  }

  // Atom writes a text whose type is a media type neither textual nor XML in base64, unless an
  // Atom 0.3 mode says otherwise; what it decodes to is read as HTML, as feed readers do.
  std::optional<Role> open_atom_markup(MarkupText& markup) {
    std::optional<Role> role = open_markup(markup, atom_text_kind(attributes_));
    if (role && base::trim_ascii_whitespace(attributes_.mode).empty() && names_opaque_media_type(attributes_.type)) {
      markup.base64 = true;
      markup.kind = TextKind::html;
    }
    return role;
  }

  // An element inside a field written back as a tag, for HTML and XHTML texts: its name (so
  // that block elements still separate words), and the address of a picture.
  void open_markup_tag(std::string_view name) {
    if (field_.target != Target::markup || field_.markup->kind == TextKind::text) return;
    std::string& raw = field_.markup->raw;
    raw += '<';
    raw += name;
    if (base::equal_ignoring_ascii_case(name, "img") && attributes_.src) {
      raw += " src=\"";
      append_escaped(raw, *attributes_.src, true);
      raw += '"';
    }
    raw += '>';
  }

  void close_field() {
    switch (field_.target) {
      case Target::text:
        break;
      case Target::markup:
        if (field_.markup->base64) {
          // Text that is not base64 says nothing readable.
          field_.markup->raw = decode_base64(field_.markup->raw).value_or(std::string());
        }
        field_.markup->present = true;
        break;
      case Target::address:
        resolve(*field_.text, *field_.resolved);
        break;
    }
    field_ = Field{};
  }

  // Reads the attributes off the parser's node itself: the reader's own accessors would expand
  // the declared entities that an attribute value refers to.
  void read_attributes(xmlNodePtr element) {
    attributes_ = Attributes{};
    joined_used_ = 0;
    for (xmlAttrPtr attribute = element->properties; attribute != nullptr; attribute = attribute->next) {
      std::string_view name = as_view(attribute->name);
      if (attribute->ns != nullptr) {
        if (vocabulary_of(as_view(attribute->ns->href)) != Vocabulary::xml) continue;
        if (name == "base") attributes_.base = text_of(attribute);
        if (name == "lang") attributes_.lang = text_of(attribute);
      } else if (name == "url") {
        attributes_.url = text_of(attribute);
      } else if (name == "href") {
        attributes_.href = text_of(attribute);
      } else if (name == "type") {
        attributes_.type = text_of(attribute);
      } else if (name == "mode") {
        attributes_.mode = text_of(attribute);
      } else if (name == "medium") {
        attributes_.medium = text_of(attribute);
      } else if (name == "width") {
        attributes_.width = text_of(attribute);
      } else if (name == "rel") {
        attributes_.rel = text_of(attribute);
      } else if (name == "isPermaLink") {
        attributes_.is_permalink = text_of(attribute);
      } else if (name == "src") {
        attributes_.src = text_of(attribute);
      }
    }
  }

  // An attribute's text; references to declared entities are left out.
  std::string_view text_of(xmlAttrPtr attribute) {
    xmlNodePtr first = attribute->children;
    if (first == nullptr) return {};
    if (first->next == nullptr) return first->type == XML_TEXT_NODE ? as_view(first->content) : std::string_view();
    if (joined_used_ == joined_.size()) return {};
    std::string& joined = joined_[joined_used_++];
    joined.clear();
    for (xmlNodePtr part = first; part != nullptr; part = part->next) {
      if (part->type == XML_TEXT_NODE) append_capped(joined, as_view(part->content));
    }
    return joined;
  }

  xmlTextReaderPtr reader_;
  const std::string& parse_error_;
  XmlFeed feed_;
  // The entries with an image, kept up to the bound while the rest of the document streams by.
  NewestItems items_;
  ChannelDraft channel_;
  EntryDraft entry_;
  std::vector<Frame> frames_;
  // The base of each open element that set one, the feed's address first.
  std::vector<std::string> bases_;
  // The base of the element at hand: the one in force, or own_base_ when it sets its own.
  const std::string* element_base_ = nullptr;
  std::string own_base_;
  Attributes attributes_;
  // The values made of several parts, one for each attribute the reader looks at.
  std::array<std::string, 10> joined_;
  size_t joined_used_ = 0;
  Field field_;
  std::string address_text_;
  std::string error_;
  bool finished_ = false;
};

}  // namespace

base::Error no_images_error() { return base::Error::with_kind(NoImages{}, "the feed has no entries with an image"); }

base::Result<XmlFeed> read_xml_feed(ByteSource& source, std::string_view feed_address, bool strict, size_t max_items) {
  static std::once_flag initialised;
  std::call_once(initialised, [] { xmlInitParser(); });

  InputPump pump(source);
  if (!TRY(pump.start())) return base::Error(std::string(kEmptyFeed));
  Reader reader(xmlReaderForIO(&InputPump::read, nullptr, &pump, nullptr, nullptr, kParseOptions));
  if (!reader) return base::Error("out of memory");
  xmlTextReaderSetParserProp(reader.get(), XML_PARSER_LOADDTD, 0);
  xmlTextReaderSetParserProp(reader.get(), XML_PARSER_SUBST_ENTITIES, 0);
  std::string parse_error;
  xmlTextReaderSetStructuredErrorHandler(reader.get(), &keep_first_error, &parse_error);

  FeedParser parser(reader.get(), feed_address, parse_error, max_items);
  auto feed = parser.run(strict);
  if (pump.source_error()) return std::move(*pump.source_error());
  return feed;
}

base::Result<XmlFeed> read_xml_feed(std::string_view bytes, std::string_view feed_address, bool strict,
                                    size_t max_items) {
  MemorySource source(bytes);
  return read_xml_feed(source, feed_address, strict, max_items);
}

}  // namespace kivora::rss
