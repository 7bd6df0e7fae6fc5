#include "src/feeds/rss/title_from_url.h"

#include <algorithm>
#include <array>

#include "src/feeds/rss/web_address.h"

namespace kivora::rss {
namespace {

constexpr std::array<std::string_view, 6> kGenericNames = {"rss",      "feed",      "rss.xml",
                                                           "atom.xml", "index.xml", "thumb.json"};

std::string_view last_non_empty_segment(std::string_view path) {
  while (path.ends_with('/')) path.remove_suffix(1);
  return path.substr(path.rfind('/') + 1);
}

}  // namespace

std::string title_from_url(std::string_view address) {
  auto parsed = parse_address(address);
  if (!parsed || parsed->host.empty()) return std::string(address);
  std::string_view segment = last_non_empty_segment(parsed->path);
  bool generic = std::find(kGenericNames.begin(), kGenericNames.end(), segment) != kGenericNames.end();
  if (segment.empty() || generic) return parsed->host;
  return parsed->host + " / " + std::string(segment);
}

}  // namespace kivora::rss
