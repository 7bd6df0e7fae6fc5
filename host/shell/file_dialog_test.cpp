#include "host/shell/file_dialog.h"

#include <atomic>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "base/testing/eventually.h"
#include "host/shell/testing/piped_child.h"
#include "host/shell/testing/required_peer.h"

namespace host::shell {
namespace {

TEST(FileDialogTest, TheRequestBecomesZenitysArguments) {
  struct Case {
    FileDialogRequest request;
    std::vector<std::string> arguments;
  };
  const std::vector<Case> cases = {
      {{}, {"zenity", "--file-selection", "--separator=\n"}},
      {{.folders = true, .multiple = true, .accept_label = "Add", .parent_x_window = 0x2a00004},
       {"zenity", "--file-selection", "--separator=\n", "--directory", "--multiple", "--ok-label=Add", "--modal",
        "--attach=0x2a00004"}},
      {{.save = true, .folder = "/srv/out", .suggested_name = "a b.txt"},
       {"zenity", "--file-selection", "--separator=\n", "--save", "--confirm-overwrite", "--file-filter=All files | *",
        "--filename=/srv/out/a b.txt"}},
      {{.save = true},
       {"zenity", "--file-selection", "--separator=\n", "--save", "--confirm-overwrite",
        "--file-filter=All files | *"}},
  };
  for (const Case& c : cases) EXPECT_EQ(file_dialog_arguments(c.request), c.arguments);
}

// The real chooser on the test's X server; xdotool looks for its window.
class ZenityFileDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KIVORA_REQUIRE_PEER(std::getenv("DISPLAY") != nullptr, "Xvfb");
    KIVORA_REQUIRE_PEER(access("/usr/bin/zenity", X_OK) == 0, "zenity");
    KIVORA_REQUIRE_PEER(access("/usr/bin/xdotool", X_OK) == 0, "xdotool");
    // The first GTK program of a fresh session would wait for the accessibility bus to be
    // activated; the chooser's accessibility is not what these tests look at.
    ::setenv("NO_AT_BRIDGE", "1", 1);
  }

  static std::string xdotool(const std::vector<std::string>& arguments) {
    testing::PipedChild child("/usr/bin/xdotool", arguments);
    std::string out = child.read_until("\n");
    child.wait_for_end();
    return out.substr(0, out.find('\n'));
  }

  // The chooser's window, once it shows.
  static std::string chooser_window() {
    std::string window;
    base::testing::eventually(
        [&] {
          return !(window = xdotool({"search", "--onlyvisible", "--class", "zenity"})).empty();
        },
        std::chrono::seconds(30));
    return window;
  }
};

TEST_F(ZenityFileDialogTest, ACancelledDialogEndsAndAnswersNone) {
  std::atomic<bool> cancel{false};
  std::optional<base::Result<std::optional<std::vector<std::string>>>> answer;
  std::thread dialog([&] { answer = run_file_dialog(FileDialogRequest{}, [&] { return cancel.load(); }); });
  bool shown = !chooser_window().empty();
  cancel = true;
  dialog.join();
  ASSERT_TRUE(shown) << "the chooser did not show";
  ASSERT_TRUE(answer && answer->ok()) << (answer ? answer->error().to_string() : "");
  EXPECT_EQ(**answer, std::nullopt);
  EXPECT_TRUE(base::testing::eventually([] {
    return xdotool({"search", "--onlyvisible", "--class", "zenity"}).empty();
  }));
}

}  // namespace
}  // namespace host::shell
