#pragma once

// What the reader collects of a feed's channel and of one entry while it streams over them,
// and how that becomes the program's records. Addresses in here are already resolved.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "src/core/feed/channel_feed.h"

namespace kivora::rss {

enum class TextKind : uint8_t { text, html, xhtml };

// A title or text as the document gives it, to be reduced to plain text.
struct MarkupText {
  // Text as read; for XHTML, and HTML given as elements, the elements written back as tags.
  std::string raw;
  TextKind kind = TextKind::html;
  // What an image address inside it is resolved against.
  std::string base;
  // Written in base64 (an Atom 0.3 mode, or an Atom media type neither textual nor XML): decoded
  // when the element ends.
  bool base64 = false;
  bool present = false;

  void clear();
};

// The best image of one kind that an entry offers: the first, or a later one that declares
// itself wider.
struct ImageCandidate {
  std::string url;
  uint64_t width = 0;

  // Whether an image of that width would take this one's place.
  bool wants(uint64_t candidate_width) const { return url.empty() || candidate_width > width; }
  void clear();
};

struct EntryDraft {
  MarkupText title;
  // RSS description, Atom summary.
  MarkupText summary;
  // content:encoded, Atom content.
  MarkupText content;
  // RSS link.
  std::string link;
  // Atom link rel="alternate".
  std::string alternate_link;
  std::string guid;
  bool guid_is_permalink = true;
  std::string atom_id;
  std::string pub_date;
  std::string dc_date;
  std::string published;
  std::string updated;
  // Images, in the order they are preferred.
  ImageCandidate media_content;
  ImageCandidate media_thumbnail;
  ImageCandidate group_content;
  ImageCandidate group_thumbnail;
  std::string enclosure_image;
  std::string itunes_image;
  std::string atom_enclosure;

  // Empties every member and keeps the memory, for the next entry.
  void clear();
};

// Fills the item (a default one) from an entry; false when the entry has no image.
bool assemble_item(const EntryDraft& entry, FeedItem& item);

// The picture an entry names outside its texts; empty when only its texts may show one.
std::string_view listed_image(const EntryDraft& entry);
// The publication date the item of an entry takes.
std::optional<json::UtcTime> first_date(const EntryDraft& entry);

struct ChannelDraft {
  MarkupText title;
  MarkupText description;
  std::string language;
  // The xml:lang of the feed's root or channel.
  std::string xml_lang;
  // RSS image/url.
  std::string image_url;
  std::string icon;
  std::string logo;
};

// The channel's title, description, favicon and language.
void fill_channel(const ChannelDraft& draft, ChannelFeed& channel);

// Whether an address names a picture by its file name extension.
bool has_image_extension(std::string_view address);

}  // namespace kivora::rss
