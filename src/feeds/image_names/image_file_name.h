#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace kivora::app {

// Where a downloaded image is kept, relative to the image cache folder: the UTC day
// ("%Y%m%d"), "/", the first 8 bytes of the SHA-256 digest of the address in lower-case hex,
// ".", and the address's extension (1 to 4 ASCII letters or digits after the last "." before
// any "?" or "#", case kept) or "img".
std::string image_file_name(std::string_view address);
// The same for the moment `now`.
std::string image_file_name(std::string_view address, std::chrono::system_clock::time_point now);

}  // namespace kivora::app
