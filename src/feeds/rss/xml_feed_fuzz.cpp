// Reads arbitrary bytes as an RSS, RDF or Atom feed, whole and in small pieces, and checks
// that both reads agree: a feed reads the same however the network cuts it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "src/feeds/rss/xml_feed.h"

namespace {

// The document in pieces of a size the input's first byte chooses.
class Pieces final : public kivora::rss::ByteSource {
 public:
  Pieces(std::string_view bytes, size_t piece) : bytes_(bytes), piece_(piece) {}
  base::Result<std::string_view> next() override {
    std::string_view out = bytes_.substr(0, std::min(piece_, bytes_.size()));
    bytes_.remove_prefix(out.size());
    return out;
  }

 private:
  std::string_view bytes_;
  size_t piece_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t piece = 1 + data[0] % 16;
  const std::string_view feed(reinterpret_cast<const char*>(data) + 1, size - 1);
  constexpr std::string_view kAddress = "https://news.example/feeds/main.xml";
  auto whole = kivora::rss::read_xml_feed(feed, kAddress, false);
  Pieces pieces(feed, piece);
  auto in_pieces = kivora::rss::read_xml_feed(pieces, kAddress, false);
  if (whole.ok() != in_pieces.ok()) __builtin_trap();
  if (whole.ok() && !(whole->channel == in_pieces->channel)) __builtin_trap();
  return 0;
}
