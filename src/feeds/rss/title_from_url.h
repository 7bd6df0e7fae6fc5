#pragma once

#include <string>
#include <string_view>

namespace kivora::rss {

// A display title for a feed that has none, made from its address: the host, followed by
// " / " and the last non-empty path segment unless that segment is a generic feed file name
// (rss, feed, rss.xml, atom.xml, index.xml, thumb.json). An address that does not parse, or
// has no host, is its own title.
std::string title_from_url(std::string_view address);

}  // namespace kivora::rss
