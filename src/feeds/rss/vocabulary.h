#pragma once

// The XML vocabularies of feeds, told apart by namespace URI, never by prefix.

#include <cstdint>
#include <string_view>

namespace kivora::rss {

enum class Vocabulary : uint8_t {
  // RSS 0.9x and 2.0 (no namespace), RSS 1.0 and the RSS 0.90 of RDF.
  rss,
  rdf,
  // Atom 1.0 and 0.3.
  atom,
  dublin_core,
  content_module,
  media_rss,
  itunes,
  xml,
  other,
};

// The vocabulary of a namespace URI; no URI (or an empty one) is RSS's.
Vocabulary vocabulary_of(std::string_view uri);

}  // namespace kivora::rss
