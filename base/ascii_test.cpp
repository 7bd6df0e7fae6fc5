/*
 * Checks that the ASCII helpers fold the letters A to Z and leave other bytes alone.
 */
#include "base/ascii.h"

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(AsciiTest, ComparesLettersAToZWithoutCaseAndNothingElse) {
  EXPECT_TRUE(equal_ignoring_ascii_case("\"C:\\Kivora\" --autostart", "\"c:\\kivora\" --AUTOSTART"));
  EXPECT_TRUE(equal_ignoring_ascii_case("", ""));
  EXPECT_FALSE(equal_ignoring_ascii_case("2k", "2K "));
  // These two lie 0x20 apart (0x5b and 0x7b), just as 'A' and 'a' do, so folding by setting that
  // bit would fail here.
  EXPECT_FALSE(equal_ignoring_ascii_case("[", "{")) << "only letters fold";
  EXPECT_FALSE(equal_ignoring_ascii_case("\xc3\x89", "\xc3\xa9")) << "no Unicode folding";
  EXPECT_EQ(ascii_lower('Q'), 'q');
  EXPECT_EQ(ascii_lower('@'), '@');
}

}  // namespace
}  // namespace base
