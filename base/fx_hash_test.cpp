/*
 * Checks that equal keys hash alike, that nearby keys get different hashes, and that the map alias
 * works with string keys.
 */
#include "base/fx_hash.h"

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(FxHashTest, StableAndSpreadsNearbyKeys) {
  FxHash<uint64_t> hash;
  EXPECT_EQ(hash(42), hash(42));
  FxHashSet<size_t> seen;
  for (uint64_t i = 0; i < 1000; ++i) seen.insert(hash(i));
  EXPECT_EQ(seen.size(), 1000u);

  FxHash<std::string> text;
  EXPECT_EQ(text("kivora::sync"), text(std::string("kivora::sync")));
  // The explicit length 3 makes the zero byte part of the key, which adds one more word to the
  // hash.
  EXPECT_NE(text("ab"), text(std::string_view("ab\0", 3)));
  // The first eight bytes form one equal word; the ninth is hashed separately and makes the
  // difference.
  EXPECT_NE(text("abcdefgh1"), text("abcdefgh2"));
}

TEST(FxHashTest, MapsWork) {
  FxHashMap<std::string, int> map;
  map["a"] = 1;
  map["b"] = 2;
  EXPECT_EQ(map.at("b"), 2);
}

}  // namespace
}  // namespace base
