#include "framework_windows/sea_hash.h"

#include <gtest/gtest.h>

namespace brix_windows {
namespace {

TEST(SeaHashTest, MatchesThePublishedValue) { EXPECT_EQ(sea_hash("to be or not to be"), 1988685042348123509ULL); }

TEST(SeaHashTest, EveryByteOfEveryTailLengthCounts) {
  std::string bytes(70, 'k');
  for (size_t length = 1; length <= bytes.size(); ++length) {
    std::string changed = bytes.substr(0, length);
    uint64_t base = sea_hash(changed);
    changed.back() = 'q';
    EXPECT_NE(sea_hash(changed), base) << length;
    EXPECT_NE(sea_hash(bytes.substr(0, length - 1)), base) << length;
  }
}

}  // namespace
}  // namespace brix_windows
