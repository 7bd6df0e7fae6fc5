#pragma once

// Feed texts as the program shows them: one line of plain text. Feeds put HTML in titles and
// descriptions (escaped or as CDATA); it is reduced to its text here, and the first picture it
// shows is noted, as the image of last resort for an item.

#include <cstddef>
#include <string>
#include <string_view>

namespace kivora::rss {

struct HtmlDigest {
  // White space collapsed to single blanks, trimmed, cut to the limit with "…".
  std::string text;
  // The src of the first <img> that has an http, https or relative one and is not a 1-pixel
  // counter, entities decoded; empty for none. Not resolved.
  std::string first_image;
};

// Tags are dropped (block-level ones leave a blank), the contents of script and style
// elements and comments too; character references and the HTML named entities are decoded.
// A "<" or "&" that starts no tag or reference is text. Without `find_image`, first_image
// stays empty and the reading stops once the text is long enough.
HtmlDigest digest_html(std::string_view html, size_t max_chars, bool find_image = true);

// Text that is not HTML: only the white space is collapsed, and the text cut to the limit.
std::string plain_text(std::string_view text, size_t max_chars);

}  // namespace kivora::rss
