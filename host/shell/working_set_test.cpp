/*
 * Checks on real mappings that release_working_set drops clean file pages and keeps pages the
 * process has written. One test measures the resident size in /proc/self/smaps before and after
 * the call; the other changes a byte in a private mapping and looks for it afterwards.
 */
#include "host/shell/working_set.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <string>

#include "base/testing/temp_dir.h"

namespace host::shell {
namespace {

// The resident kilobytes of the mappings of the file, from the process's own account.
long resident_kb(const std::string& path) {
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  long total = 0;
  while (std::getline(smaps, line)) {
    // In a mapping's header a space comes before the first colon, which is in the device number.
    // Field lines such as "Anonymous:" also start with a hex digit, but their colon comes first.
    if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find(' ') < line.find(':')) {
      inside = line.ends_with(path);
    } else if (inside && line.starts_with("Rss:")) {
      total += std::stol(line.substr(4));
    }
  }
  return total;
}

TEST(WorkingSetTest, PagesOfAFileLeaveTheResidentSetAndReadBackTheSame) {
  base::testing::TempDir dir;
  const std::string path = (dir / "pages.bin").string();
  constexpr size_t kSize = 4 << 20;
  {
    std::string bytes(kSize, '\0');
    // Page p starts with the low byte of 7 × p, so neighbouring pages differ.
    for (size_t i = 0; i < kSize; ++i) bytes[i] = static_cast<char>(i * 7 / 4096);
    std::ofstream(path, std::ios::binary) << bytes;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ::fsync(fd);
  auto* pages = static_cast<const unsigned char*>(::mmap(nullptr, kSize, PROT_READ, MAP_PRIVATE, fd, 0));
  ::close(fd);
  ASSERT_NE(pages, MAP_FAILED);
  unsigned sum = 0;
  // Reading one byte of each of the 1024 pages makes all 4096 kB resident.
  for (size_t i = 0; i < kSize; i += 4096) sum += pages[i];
  ASSERT_GE(resident_kb(path), 4000);

  release_working_set();
  EXPECT_LT(resident_kb(path), 400) << "the untouched file pages are handed back";

  unsigned again = 0;
  // Touching the pages again faults them back in from the file.
  for (size_t i = 0; i < kSize; i += 4096) again += pages[i];
  EXPECT_EQ(again, sum);
  ::munmap(const_cast<unsigned char*>(pages), kSize);
}

// As a library's relocated read-only data: written once, then made read-only. The copy is the
// process's own and must survive.
TEST(WorkingSetTest, AReadOnlyMappingWithPagesWrittenHereKeepsThem) {
  base::testing::TempDir dir;
  const std::string path = (dir / "relocated.bin").string();
  std::ofstream(path, std::ios::binary) << std::string(64 * 1024, 'f');
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  auto* pages = static_cast<char*>(::mmap(nullptr, 64 * 1024, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0));
  ::close(fd);
  ASSERT_NE(pages, MAP_FAILED);
  // The write gives the process its own copy of the first page; the other 15 remain the file's.
  pages[5] = 'w';
  // The mapping now looks read-only and private, so only its nonzero "Anonymous:" count tells it
  // apart from one that can be dropped.
  ASSERT_EQ(::mprotect(pages, 64 * 1024, PROT_READ), 0);

  release_working_set();
  // Had the mapping been dropped, the file's 'f' would be read here.
  EXPECT_EQ(pages[5], 'w');
  EXPECT_EQ(pages[4096], 'f');
  ::munmap(pages, 64 * 1024);
}

}  // namespace
}  // namespace host::shell
