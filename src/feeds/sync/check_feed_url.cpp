#include "src/feeds/sync/check_feed_url.h"

#include <fmt/format.h>

#include "base/ascii.h"
#include "src/feeds/rss/web_address.h"

namespace kivora::sync {

base::Result<std::string> check_feed_url(std::string_view text) {
  text = base::trim_ascii_whitespace(text);
  if (text.empty()) return base::Error("empty feed URL");
  auto parsed = rss::parse_address(text);
  if (!parsed) {
    if (parsed.error().kind<rss::MissingHost>() != nullptr) return base::Error("missing URL host");
    return std::move(parsed).error();
  }
  if (parsed->scheme != "http" && parsed->scheme != "https") {
    return base::Error(fmt::format("unsupported URL scheme '{}'", parsed->scheme));
  }
  if (parsed->host.empty()) return base::Error("missing URL host");
  return std::move(parsed->without_fragment);
}

}  // namespace kivora::sync
