#include "framework/platform/clipboard_content.h"

#include "base/fx_hash.h"

namespace brix {

Image Image::from_bytes(ImageFormat format, std::string bytes) {
  base::FxHasher hasher;
  hasher.add_bytes(bytes);
  uint64_t id = hasher.finish();
  return Image{format, std::move(bytes), id};
}

}  // namespace brix
