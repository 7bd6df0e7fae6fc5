#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include <gtest/gtest.h>

#include "base/testing/temp_dir.h"
#include "framework_windows/platform.h"
#include "framework_windows/testing/private_x_server_test.h"
#include "host/shell/testing/required_peer.h"
#include "host/win/clipboard.h"
#include "host/win/message_loop.h"
#include "host/win/test_support.h"
#include "host/win/window_system.h"
#include "host/win/xclip_peer.h"

namespace brix_windows {
namespace {

namespace win = host::win;
using brix::ClipboardContent;
using brix::ClipboardString;
using brix::Image;
using brix::ImageFormat;

// The smallest GIF: one transparent pixel.
const std::string kOnePixelGif(
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00"
    "\x01\x00\x00\x02\x02"
    "D\x01\x00;",
    43);

class BrixWindowsPlatformClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(win::use_window_system(win::WindowSystem::headless).ok());
    auto made = WindowsPlatform::create(false);
    ASSERT_TRUE(made.ok()) << made.error().to_string();
    platform = std::move(made).take();
  }
  void TearDown() override {
    platform.reset();
    while (win::peek_message()) {
    }
  }

  std::vector<std::string> clipboard_targets() {
    auto reading = win::open_clipboard();
    return reading.ok() ? (*reading)->targets() : std::vector<std::string>{};
  }

  template <class T>
  T wait(brix::Task<T> task) {
    auto done = platform->foreground_executor().block_with_timeout(std::chrono::seconds(30), std::move(task));
    if (!std::holds_alternative<T>(done)) ADD_FAILURE() << "the task did not finish";
    return std::get<T>(std::move(done));
  }

  std::unique_ptr<WindowsPlatform> platform;
};

TEST_F(BrixWindowsPlatformClipboardTest, TextAndItsMetadataComeBackUntilAnotherProgramWritesText) {
  platform->write_to_clipboard(ClipboardContent{{ClipboardString{"one\r\ntwo", "{\"cursor\":3}"}}});
  EXPECT_EQ(platform->read_from_clipboard(), (ClipboardContent{{ClipboardString{"one\ntwo", "{\"cursor\":3}"}}}));

  // Another program replaces the text and leaves our hash and metadata behind.
  std::vector<win::ClipboardTargetData> other = {
      {"UTF8_STRING", "theirs"}, {"BRIX internal text hash", "12345678"}, {"BRIX internal metadata", "{\"cursor\":3}"}};
  ASSERT_TRUE(win::set_clipboard(platform->platform_window(), other).ok());
  EXPECT_EQ(platform->read_from_clipboard(), (ClipboardContent{{ClipboardString{"theirs", std::nullopt}}}));
}

TEST_F(BrixWindowsPlatformClipboardTest, AGifIsOfferedAsItselfAndAsPng) {
  platform->write_to_clipboard(ClipboardContent{{Image::from_bytes(ImageFormat::Gif, kOnePixelGif)}});
  EXPECT_EQ(clipboard_targets(), (std::vector<std::string>{"image/gif", "image/png"}));
  auto reading = win::open_clipboard();
  ASSERT_TRUE(reading.ok());
  std::optional<std::string> png = (*reading)->read("image/png");
  ASSERT_TRUE(png);
  EXPECT_TRUE(png->starts_with("\x89PNG\r\n\x1a\n")) << "a real PNG file";
  EXPECT_EQ(platform->read_from_clipboard(), (ClipboardContent{{Image::from_bytes(ImageFormat::Gif, kOnePixelGif)}}));
}

TEST_F(BrixWindowsPlatformClipboardTest, AnImageThatDoesNotDecodeIsSkippedAndTheTextAfterItWritten) {
  platform->write_to_clipboard(ClipboardContent{
      {Image::from_bytes(ImageFormat::Jpeg, "not a jpeg"), ClipboardString{"still here", std::nullopt}}});
  EXPECT_EQ(clipboard_targets(), (std::vector<std::string>{"image/jpeg", "UTF8_STRING", "text/plain;charset=utf-8"}));
}

TEST_F(BrixWindowsPlatformClipboardTest, NothingReadableReadsAsNone) {
  platform->write_to_clipboard(ClipboardContent{});
  EXPECT_EQ(platform->read_from_clipboard(), std::nullopt);
  ASSERT_TRUE(win::set_clipboard(platform->platform_window(), {{"application/x-unknown", "?"}}).ok());
  EXPECT_EQ(platform->read_from_clipboard(), std::nullopt);
}

TEST_F(BrixWindowsPlatformClipboardTest, CredentialsLiveInTheKeyringPerUrl) {
  KIVORA_REQUIRE_PEER(std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr, "the session bus");
  static std::atomic<int> next{0};
  std::string url = "https://credentials.example/" + std::to_string(getpid()) + "/" + std::to_string(next++);
  using Found = std::optional<std::pair<std::string, std::vector<uint8_t>>>;

  base::Result<Found> missing = wait(platform->read_credentials(url));
  ASSERT_TRUE(missing.ok()) << missing.error().to_string();
  EXPECT_EQ(*missing, std::nullopt) << "nothing stored is no error";
  base::Result<void> deleted = wait(platform->delete_credentials(url));
  EXPECT_FALSE(deleted.ok()) << "deleting what is not there is";

  std::vector<uint8_t> largest(2560, 0xAB);
  largest[0] = 0;
  ASSERT_TRUE(wait(platform->write_credentials(url, "member@example.org", largest)).ok());
  base::Result<Found> found = wait(platform->read_credentials(url));
  ASSERT_TRUE(found.ok());
  EXPECT_EQ(*found, Found(std::in_place, "member@example.org", largest));

  base::Result<void> too_large = wait(platform->write_credentials(url, "x", std::vector<uint8_t>(2561)));
  ASSERT_FALSE(too_large.ok());
  EXPECT_EQ(too_large.error().to_string(),
            "credential for " + url + " is 2561 bytes, which exceeds the credential store's limit of 2560 bytes");
  EXPECT_EQ(*wait(platform->read_credentials(url)), Found(std::in_place, "member@example.org", largest))
      << "the larger secret was not written";

  ASSERT_TRUE(wait(platform->write_credentials(url, "", {})).ok());
  EXPECT_EQ(*wait(platform->read_credentials(url)), Found(std::in_place, "", std::vector<uint8_t>{}));
  EXPECT_TRUE(wait(platform->delete_credentials(url)).ok());
  EXPECT_EQ(*wait(platform->read_credentials(url)), std::nullopt);
}

// The platform window holds the clipboard on a real X server, with xclip the other program.
class BrixWindowsPlatformX11ClipboardTest : public testing::PrivateXServerTest<> {
 protected:
  void SetUp() override {
    testing::PrivateXServerTest<>::SetUp();
    if (!ready()) return;
    KIVORA_REQUIRE_PEER(win::testing::have_program("xclip"), "xclip");
    auto made = WindowsPlatform::create(false);
    ASSERT_TRUE(made.ok()) << made.error().to_string();
    platform = std::move(made).take();
    win::testing::write_file(temp.path() / "empty", "");
  }
  void TearDown() override {
    platform.reset();
    while (win::peek_message()) {
    }
    testing::PrivateXServerTest<>::TearDown();
  }

  std::string pasted(const std::string& target) {
    win::testing::Xclip paste({"-selection", "clipboard", "-o", "-t", target}, temp.path() / "empty",
                              temp.path() / "pasted");
    EXPECT_TRUE(win::testing::pump_until([&] { return paste.exited(); }));
    return win::testing::file_text(temp.path() / "pasted");
  }

  base::testing::TempDir temp;
  std::unique_ptr<WindowsPlatform> platform;
};

TEST_F(BrixWindowsPlatformX11ClipboardTest, XclipPastesOurTextAndWeReadItsText) {
  platform->write_to_clipboard(ClipboardContent{{ClipboardString{"one\r\ntwo", "meta"}}});
  EXPECT_EQ(pasted("TARGETS"),
            "UTF8_STRING\ntext/plain;charset=utf-8\nBRIX internal text hash\nBRIX internal metadata\nTARGETS\n");
  EXPECT_EQ(pasted("UTF8_STRING"), "one\ntwo");

  win::testing::write_file(temp.path() / "offered", "from\r\nxclip");
  win::testing::Xclip offer({"-selection", "clipboard", "-i", "-quiet", "-t", "UTF8_STRING"}, temp.path() / "offered",
                            temp.path() / "log");
  std::optional<ClipboardContent> read;
  ASSERT_TRUE(win::testing::pump_until([&] {
    read = platform->read_from_clipboard();
    return read != ClipboardContent{{ClipboardString{"one\ntwo", "meta"}}};
  }));
  EXPECT_EQ(read, (ClipboardContent{{ClipboardString{"from\nxclip", std::nullopt}}}));
  platform->write_to_clipboard(ClipboardContent{});
  EXPECT_TRUE(win::testing::pump_until([&] { return offer.exited(); }));
}

}  // namespace
}  // namespace brix_windows
