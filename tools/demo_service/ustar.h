#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kivora::demo {

struct PackageFile {
  std::string path;  // relative, "/" between folders
  std::string bytes;
  uint32_t mode = 0644;
};

// A POSIX ustar archive of the files, as the update feed serves packages.
std::string write_ustar(const std::vector<PackageFile>& files);

}  // namespace kivora::demo
