#include "src/feeds/rss/vocabulary.h"

#include <array>

namespace kivora::rss {
namespace {

struct Namespace {
  std::string_view uri;
  Vocabulary vocabulary;
};

// With the variants that feeds in the wild declare (a missing slash, https).
constexpr std::array<Namespace, 15> kNamespaces = {{
    {"http://purl.org/rss/1.0/", Vocabulary::rss},
    {"http://my.netscape.com/rdf/simple/0.9/", Vocabulary::rss},
    {"http://backend.userland.com/rss2", Vocabulary::rss},
    {"http://www.w3.org/1999/02/22-rdf-syntax-ns#", Vocabulary::rdf},
    {"http://www.w3.org/2005/Atom", Vocabulary::atom},
    {"http://purl.org/atom/ns#", Vocabulary::atom},
    {"http://purl.org/dc/elements/1.1/", Vocabulary::dublin_core},
    {"http://purl.org/rss/1.0/modules/content/", Vocabulary::content_module},
    {"http://search.yahoo.com/mrss/", Vocabulary::media_rss},
    {"http://search.yahoo.com/mrss", Vocabulary::media_rss},
    {"https://search.yahoo.com/mrss/", Vocabulary::media_rss},
    {"http://www.itunes.com/dtds/podcast-1.0.dtd", Vocabulary::itunes},
    {"https://www.itunes.com/dtds/podcast-1.0.dtd", Vocabulary::itunes},
    {"http://www.w3.org/XML/1998/namespace", Vocabulary::xml},
    {"http://blogs.law.harvard.edu/tech/rss", Vocabulary::rss},
}};

}  // namespace

Vocabulary vocabulary_of(std::string_view uri) {
  if (uri.empty()) return Vocabulary::rss;
  for (const Namespace& known : kNamespaces) {
    if (known.uri == uri) return known.vocabulary;
  }
  return Vocabulary::other;
}

}  // namespace kivora::rss
