/*
 * Exercises the X11 clipboard against a real second program: a private X server, one small window
 * of ours as owner, and xclip on the other side. Content set with set_clipboard comes back through
 * xclip's output file, or xclip offers a file that open_clipboard reads. Our requests are answered
 * by this thread's own message loop, so the tests wait for xclip inside pump_until rather than
 * blocking on it.
 */
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "base/testing/temp_dir.h"
#include "host/shell/testing/required_peer.h"
#include "host/win/clipboard.h"
#include "host/win/test_support.h"
#include "host/win/window.h"
#include "host/win/window_system.h"
#include "host/win/x11_test_support.h"
#include "host/win/xclip_peer.h"

namespace host::win {
namespace {

using testing::file_text;
using testing::have_program;
using testing::PrivateXServer;
using testing::pump_until;
using testing::write_file;
using testing::Xclip;

class HostWinX11ClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server = PrivateXServer::start();
    KIVORA_REQUIRE_PEER(server, "Xvfb");
    KIVORA_REQUIRE_PEER(have_program("xclip"), "xclip");
    ASSERT_TRUE(use_window_system(WindowSystem::x11).ok());
    auto made = create_window(
        {.class_name = testing::recording_class(recorder), .title = "clipboard owner", .bounds = {0, 0, 10, 10}});
    ASSERT_TRUE(made.ok()) << made.error().to_string();
    owner = *made;
    write_file(folder / "empty", "");
  }

  // GoogleTest runs this even when an assertion in SetUp failed, so owner may still be unset. The
  // remaining messages are drained before the window system is switched.
  void TearDown() override {
    if (owner) (void)destroy_window(owner);
    while (peek_message()) {
    }
    (void)use_window_system(WindowSystem::headless);
  }

  // What xclip pastes of the target while our loop serves it.
  std::string pasted(const std::string& target) {
    Xclip paste({"-selection", "clipboard", "-o", "-t", target}, folder / "empty", folder / "pasted");
    // Blocking here without pumping would leave xclip waiting for an answer that only this thread
    // can give.
    EXPECT_TRUE(pump_until([&] { return paste.exited(); }));
    EXPECT_EQ(paste.exit_status(), 0) << target;
    return file_text(folder / "pasted");
  }

  std::unique_ptr<PrivateXServer> server;
  std::shared_ptr<testing::Recorder> recorder = std::make_shared<testing::Recorder>();
  WindowHandle owner;
  base::testing::TempDir temp;
  // Initialised from temp, so it has to stay declared after it.
  const std::filesystem::path& folder = temp.path();
};

TEST_F(HostWinX11ClipboardTest, AnotherProgramPastesWhatWeOfferInOurOrder) {
  ASSERT_TRUE(set_clipboard(owner, {{"UTF8_STRING", "caf\xC3\xA9\nline"},
                                    {"text/plain;charset=utf-8", "caf\xC3\xA9\nline"},
                                    {"image/png", std::string("\x89PNG\0\1", 6)}})
                  .ok());
  EXPECT_EQ(pasted("TARGETS"), "UTF8_STRING\ntext/plain;charset=utf-8\nimage/png\nTARGETS\n");
  EXPECT_EQ(pasted("UTF8_STRING"), "caf\xC3\xA9\nline");
  // The explicit length 6 keeps the embedded NUL and the byte after it; the bare literal would
  // stop after the G.
  EXPECT_EQ(pasted("image/png"), std::string("\x89PNG\0\1", 6));

  // What we offer we also read, from memory.
  auto reading = open_clipboard();
  ASSERT_TRUE(reading.ok()) << reading.error().to_string();
  EXPECT_EQ((*reading)->targets(), (std::vector<std::string>{"UTF8_STRING", "text/plain;charset=utf-8", "image/png"}));
  EXPECT_EQ((*reading)->read("text/plain;charset=utf-8"), "caf\xC3\xA9\nline");
  EXPECT_EQ((*reading)->read("image/gif"), std::nullopt);
}

TEST_F(HostWinX11ClipboardTest, LargeContentGoesOutInIncrements) {
  std::string large(20 * 1024 * 1024, '\0');
  // Neighbouring bytes differ, so shifted content shows: i = 1 gives 7919 >> 5 = 247, i = 2 gives
  // 494, stored as its low byte 238.
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>((i * 7919) >> 5);
  ASSERT_TRUE(set_clipboard(owner, {{"image/png", large}}).ok());
  std::string got = pasted("image/png");
  EXPECT_EQ(got.size(), large.size());
  // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of 20 MiB.
  EXPECT_TRUE(got == large);
}

TEST_F(HostWinX11ClipboardTest, WeReadWhatAnotherProgramOffersAndItEndsWhenWeTakeTheClipboardBack) {
  struct Case {
    std::string target;
    std::string bytes;
  };
  std::string large(3 * 1024 * 1024 + 5, 'z');
  // Marks every 4099th byte with the low byte of its index (4099 gives 3, 8198 gives 6), so a
  // misplaced piece does not pass as more of the same filler.
  for (size_t i = 0; i < large.size(); i += 4099) large[i] = static_cast<char>(i);
  for (const Case& c : {Case{"UTF8_STRING", "from xclip\r\n"}, Case{"image/jpeg", large}}) {
    // With nothing of ours on offer, the target found below has to come from xclip.
    ASSERT_TRUE(set_clipboard(owner, {}).ok());
    write_file(folder / "offered", c.bytes);
    Xclip offer({"-selection", "clipboard", "-i", "-quiet", "-t", c.target}, folder / "offered", folder / "log");
    // xclip holds the clipboard once our reading finds its target there.
    std::unique_ptr<ClipboardReading> reading;
    // Each try opens a new reading, and the last one is kept outside the lambda for the reads that
    // follow.
    ASSERT_TRUE(pump_until([&] {
      auto opened = open_clipboard();
      if (!opened.ok()) return false;
      reading = std::move(*opened);
      const auto& targets = reading->targets();
      return std::find(targets.begin(), targets.end(), c.target) != targets.end();
    })) << c.target;
    std::optional<std::string> got = reading->read(c.target);
    ASSERT_TRUE(got) << c.target;
    EXPECT_EQ(got->size(), c.bytes.size()) << c.target;
    EXPECT_TRUE(*got == c.bytes) << c.target;
    EXPECT_EQ(reading->read("text/html"), std::nullopt) << "a target it does not list";

    ASSERT_TRUE(set_clipboard(owner, {{"UTF8_STRING", "ours"}}).ok());
    EXPECT_TRUE(pump_until([&] { return offer.exited(); })) << "xclip lost the clipboard to us";
  }
}

}  // namespace
}  // namespace host::win
