#pragma once

// The reader of RSS 2.0 and 0.9x, RDF (RSS 1.0) and Atom 1.0 and 0.3 feeds. It streams over
// the document (no tree of it is built) and turns it into a channel record with one item for
// each entry that has an image; entries without one are dropped as they are read.
//
// Outside documents are read without their DTD: nothing is loaded from elsewhere, no entity
// is expanded (a reference to a declared entity is left out of the text), and the parser's
// own limits on depth, text and name sizes hold.

#include <cstddef>
#include <string>
#include <string_view>

#include "base/result.h"
#include "src/core/feed/channel_feed.h"
#include "src/core/feed/newest_items.h"

namespace kivora::rss {

// The kind of the error that a strict read gives for a feed whose entries all lack an image.
struct NoImages {};

base::Error no_images_error();

// Gives the document piece by piece.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The next bytes, valid until the next call; empty at the end of the document.
  virtual base::Result<std::string_view> next() = 0;
};

struct XmlFeed {
  // Items in document order, at most the bound of the read (the newest, NewestItems); title,
  // description, favicon and language as the feed gives them.
  ChannelFeed channel;
  // The feed's entries, with or without an image.
  size_t entries = 0;
  // Those with an image, kept or not: more than the channel's items when the bound cut.
  size_t items_with_image = 0;
};

// Titles are cut to 400 characters, texts to 1200. A document that is empty (but for a
// byte-order mark and white space) fails with "empty feed response"; one that is not XML,
// or is XML of another kind, with "invalid JSON or XML feed: {}" and the parser's message.
// With `strict`, a feed that has entries but none with an image fails with no_images_error().
// Relative addresses are resolved against xml:base and `feed_address`. Past `max_items` entries
// with an image only the newest are held, so memory stays bounded however long the feed.
base::Result<XmlFeed> read_xml_feed(ByteSource& source, std::string_view feed_address, bool strict,
                                    size_t max_items = kItemsPerFeed);
base::Result<XmlFeed> read_xml_feed(std::string_view bytes, std::string_view feed_address, bool strict,
                                    size_t max_items = kItemsPerFeed);

inline constexpr size_t kTitleChars = 400;
inline constexpr size_t kTextChars = 1200;

}  // namespace kivora::rss
