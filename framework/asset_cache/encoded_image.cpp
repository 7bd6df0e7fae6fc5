/*
 * Gives an image's bytes an identity by hashing them once, so equal bytes get equal ids in
 * whatever record they arrive.
 */
#include "framework/asset_cache/encoded_image.h"

#include <utility>

#include "base/fx_hash.h"

namespace brix {

std::shared_ptr<const EncodedImage> EncodedImage::make(ImageFormat format, std::vector<uint8_t> bytes) {
  base::FxHasher hasher;
  hasher.add_word(bytes.size());
  hasher.add_bytes(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  // Finished before the bytes are moved into the record below.
  const uint64_t id = hasher.finish();
  return std::make_shared<const EncodedImage>(EncodedImage{std::move(bytes), id, format});
}

}  // namespace brix
