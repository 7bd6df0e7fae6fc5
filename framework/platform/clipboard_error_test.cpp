#include "framework/platform/clipboard_error.h"

#include <gtest/gtest.h>

#include "framework/platform/test_platform.h"

namespace brix {
namespace {

TEST(ClipboardErrorTest, EachKindShowsItsText) {
  EXPECT_EQ(ClipboardError::unavailable().to_string(), "the clipboard is unavailable");
  EXPECT_EQ(ClipboardError::access_denied("locked by the session").to_string(),
            "clipboard access was denied: locked by the session");
  EXPECT_EQ(ClipboardError::access_denied("").to_string(), "clipboard access was denied: ");
  EXPECT_EQ(ClipboardError::unsupported().to_string(), "the clipboard contents are unsupported");
}

TEST(ClipboardErrorTest, TheReadWithAResultHandsOnTheClipboard) {
  TestPlatform platform;
  platform.write_to_clipboard(ClipboardContent{{ClipboardString{"copied", std::nullopt}}});
  ClipboardReadResult read = platform.read_clipboard_result();
  ASSERT_TRUE(std::holds_alternative<std::optional<ClipboardContent>>(read));
  EXPECT_EQ(std::get<std::optional<ClipboardContent>>(read), platform.read_from_clipboard());
}

}  // namespace
}  // namespace brix
