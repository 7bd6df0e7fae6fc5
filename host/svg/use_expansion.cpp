#include "host/svg/use_expansion.h"

#include <libxml/xmlreader.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace host {
namespace {

struct ReaderDeleter {
  void operator()(xmlTextReader* reader) const { xmlFreeTextReader(reader); }
};

std::string attribute(xmlTextReaderPtr reader, const char* name, const char* ns = nullptr) {
  xmlChar* value = ns ? xmlTextReaderGetAttributeNs(reader, reinterpret_cast<const xmlChar*>(name),
                                                    reinterpret_cast<const xmlChar*>(ns))
                      : xmlTextReaderGetAttribute(reader, reinterpret_cast<const xmlChar*>(name));
  if (!value) return {};
  std::string out(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return out;
}

// What the markup says: for every element with an id, the ids its subtree's uses refer to;
// and the targets of the uses that are drawn directly.
struct UseGraph {
  std::unordered_map<std::string, std::vector<std::string>> refs_below;
  std::vector<std::string> drawn_targets;
};

UseGraph read_graph(std::span<const uint8_t> bytes) {
  UseGraph graph;
  // No network, no DTD loading, no entity substitution: only the elements as written.
  std::unique_ptr<xmlTextReader, ReaderDeleter> reader(
      xmlReaderForMemory(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()), nullptr,
                         nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!reader) return graph;
  struct Open {
    std::string id;
    bool hidden;  // a defs or symbol element: drawn only through references
  };
  std::vector<Open> open;
  while (xmlTextReaderRead(reader.get()) == 1) {
    int type = xmlTextReaderNodeType(reader.get());
    if (type == XML_READER_TYPE_END_ELEMENT) {
      if (!open.empty()) open.pop_back();
      continue;
    }
    if (type != XML_READER_TYPE_ELEMENT) continue;
    std::string_view name(reinterpret_cast<const char*>(xmlTextReaderConstLocalName(reader.get())));
    bool hidden = name == "defs" || name == "symbol" || (!open.empty() && open.back().hidden);
    if (name == "use") {
      std::string href = attribute(reader.get(), "href");
      if (href.empty()) href = attribute(reader.get(), "href", "http://www.w3.org/1999/xlink");
      if (href.size() > 1 && href[0] == '#') {
        std::string target = href.substr(1);
        for (const Open& ancestor : open) {
          if (!ancestor.id.empty()) graph.refs_below[ancestor.id].push_back(target);
        }
        if (!hidden) graph.drawn_targets.push_back(target);
      }
    }
    if (!xmlTextReaderIsEmptyElement(reader.get())) open.push_back({attribute(reader.get(), "id"), hidden});
  }
  return graph;
}

class Counter {
 public:
  Counter(const UseGraph& graph, uint64_t limit) : graph_(graph), limit_(limit) {}

  // Elements instantiated by drawing the target once, capped just above the limit.
  uint64_t expansion(const std::string& id) {
    if (auto done = memo_.find(id); done != memo_.end()) return done->second;
    if (!in_progress_.insert(id).second) return 0;  // a cycle
    uint64_t total = 1;
    if (auto refs = graph_.refs_below.find(id); refs != graph_.refs_below.end()) {
      for (const std::string& target : refs->second) {
        total = std::min(limit_ + 1, total + expansion(target));
        if (total > limit_) break;
      }
    }
    in_progress_.erase(id);
    memo_[id] = total;
    return total;
  }

 private:
  const UseGraph& graph_;
  uint64_t limit_;
  std::unordered_map<std::string, uint64_t> memo_;
  std::unordered_set<std::string> in_progress_;
};

}  // namespace

uint64_t count_use_expansion(std::span<const uint8_t> bytes, uint64_t limit) {
  UseGraph graph = read_graph(bytes);
  Counter counter(graph, limit);
  uint64_t total = 0;
  for (const std::string& target : graph.drawn_targets) {
    total = std::min(limit + 1, total + counter.expansion(target));
    if (total > limit) break;
  }
  return total;
}

}  // namespace host
