#include "host/shell/working_set.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cctype>
#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace host::shell {
namespace {

struct Region {
  uintptr_t start = 0;
  uintptr_t end = 0;
};

// A mapping header of /proc/self/smaps: "start-end perms offset device inode [path]".
bool is_header(const std::string& line) {
  return !line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < line.find(' ');
}

// The mappings whose every page is a page of the file: private, never writable, of an ordinary
// file, and without a copy of a page of their own (such as the relocations of a library's
// read-only data). Dropping their pages loses nothing.
std::vector<Region> file_pages_only() {
  std::vector<Region> regions;
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  std::optional<Region> candidate;
  while (std::getline(smaps, line)) {
    if (is_header(line)) {
      candidate.reset();
      std::istringstream fields(line);
      std::string range, perms, offset, device, inode, path;
      fields >> range >> perms >> offset >> device >> inode;
      std::getline(fields >> std::ws, path);
      if (perms.size() < 4 || perms[1] == 'w' || perms[3] != 'p' || !path.starts_with('/') ||
          path.starts_with("/dev/") || path.ends_with(" (deleted)")) {
        continue;
      }
      const size_t dash = range.find('-');
      candidate = Region{std::stoull(range.substr(0, dash), nullptr, 16), std::stoull(range.substr(dash + 1), nullptr, 16)};
    } else if (candidate && line.starts_with("Anonymous:")) {
      if (std::stoul(line.substr(10)) == 0) regions.push_back(*candidate);
      candidate.reset();
    }
  }
  return regions;
}

}  // namespace

void release_working_set() {
  malloc_trim(0);
  // Unmapped from this process only: the pages stay in the page cache for whoever uses them,
  // this process included.
  for (const Region& region : file_pages_only())
    ::madvise(reinterpret_cast<void*>(region.start), region.end - region.start, MADV_DONTNEED);
}

}  // namespace host::shell
