#include "src/core/digest/sha256.h"

#include <gtest/gtest.h>

namespace kivora::digest {
namespace {

TEST(Sha256Test, MatchesKnownDigests) {
  Sha256 abc = sha256("abc");
  EXPECT_EQ(abc[0], 0xba);
  EXPECT_EQ(abc[31], 0xad);
  EXPECT_EQ(sha256("")[0], 0xe3);
  EXPECT_EQ(short_sha256_hex("abc"), "ba7816bf8f01cfea");
  EXPECT_EQ(short_sha256_hex(""), "e3b0c44298fc1c14");
}

}  // namespace
}  // namespace kivora::digest
