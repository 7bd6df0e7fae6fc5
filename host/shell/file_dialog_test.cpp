/*
 * Tests the file dialog from both ends: the command line built for a request, compared as plain
 * data, and a real zenity window that is cancelled from another thread while it is open.
 */
#include "host/shell/file_dialog.h"

#include <atomic>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "host/shell/testing/zenity_test.h"

namespace host::shell {
namespace {

TEST(FileDialogTest, TheRequestBecomesZenitysArguments) {
  struct Case {
    FileDialogRequest request;
    std::vector<std::string> arguments;
  };
  // An empty request still yields the three fixed arguments, and the window id is written in
  // hexadecimal. A save without folder or name has no filename argument.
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

using ZenityFileDialogTest = testing::ZenityTest;

// A file chooser without a title of its own is named after the program.
constexpr const char* kChooserTitle = "zenity";

TEST_F(ZenityFileDialogTest, ACancelledDialogEndsAndAnswersNone) {
  std::atomic<bool> cancel{false};
  // Written by the dialog thread and read only after the join, so it needs no lock.
  std::optional<base::Result<std::optional<std::vector<std::string>>>> answer;
  std::thread dialog([&] { answer = run_file_dialog(FileDialogRequest{}, [&] { return cancel.load(); }); });
  bool shown = !zenity_window(kChooserTitle).empty();
  cancel = true;
  dialog.join();
  // Asserted only after the join: a failed ASSERT returns from the test, and destroying a thread
  // that is still joinable would terminate the process.
  ASSERT_TRUE(shown) << "the chooser did not show";
  ASSERT_TRUE(answer && answer->ok()) << (answer ? answer->error().to_string() : "");
  EXPECT_EQ(**answer, std::nullopt);
  EXPECT_TRUE(no_zenity_window(kChooserTitle));
}

}  // namespace
}  // namespace host::shell
