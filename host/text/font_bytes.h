#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct hb_blob_t;

namespace host::text {

// The bytes of one font file, shared by every face of it: a file mapped from disk, or bytes
// the program handed over, copied once and kept for the life of the faces.
class FontBytes {
 public:
  // None when the file cannot be read.
  static std::shared_ptr<const FontBytes> map_file(const std::string& path);
  static std::shared_ptr<const FontBytes> own(std::vector<uint8_t> bytes);
  ~FontBytes();
  FontBytes(const FontBytes&) = delete;
  FontBytes& operator=(const FontBytes&) = delete;

  std::span<const uint8_t> data() const;
  hb_blob_t* blob() const { return blob_; }
  // The file's path; empty for bytes the program handed over.
  const std::string& path() const { return path_; }
  unsigned face_count() const;

 private:
  FontBytes(hb_blob_t* blob, std::string path, std::vector<uint8_t> owned);
  hb_blob_t* blob_;
  std::string path_;
  std::vector<uint8_t> owned_;
};

}  // namespace host::text
