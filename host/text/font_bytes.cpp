/*
 * Wraps one font's bytes in a HarfBuzz blob, either from a file HarfBuzz opens itself or over a
 * vector held beside the blob, and reads both the same way afterwards; the object holds the blob's
 * reference and drops it in the destructor.
 */
#include "host/text/font_bytes.h"

#include <hb.h>

namespace host::text {

FontBytes::FontBytes(hb_blob_t* blob, std::string path, std::vector<uint8_t> owned)
    : blob_(blob), path_(std::move(path)), owned_(std::move(owned)) {}

FontBytes::~FontBytes() { hb_blob_destroy(blob_); }

std::shared_ptr<const FontBytes> FontBytes::map_file(const std::string& path) {
  hb_blob_t* blob = hb_blob_create_from_file_or_fail(path.c_str());
  if (!blob) return nullptr;
  return std::shared_ptr<const FontBytes>(new FontBytes(blob, path, {}));
}

std::shared_ptr<const FontBytes> FontBytes::own(std::vector<uint8_t> bytes) {
  // The vector's buffer does not move when the vector itself moves into the object.
  std::vector<uint8_t> owned = std::move(bytes);
  // The blob only borrows the buffer and gets no destroy callback, so owned_ must hold these
  // bytes, unchanged, for as long as blob_ is in use.
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(owned.data()), static_cast<unsigned>(owned.size()),
                                   HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  return std::shared_ptr<const FontBytes>(new FontBytes(blob, {}, std::move(owned)));
}

std::span<const uint8_t> FontBytes::data() const {
  unsigned length = 0;
  const char* data = hb_blob_get_data(blob_, &length);
  return {reinterpret_cast<const uint8_t*>(data), length};
}

unsigned FontBytes::face_count() const { return hb_face_count(blob_); }

}  // namespace host::text
