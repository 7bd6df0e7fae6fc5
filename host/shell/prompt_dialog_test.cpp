#include "host/shell/prompt_dialog.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "host/shell/testing/zenity_test.h"

namespace host::shell {
namespace {

TEST(PromptDialogTest, TheRequestBecomesZenitysArguments) {
  PromptDialogRequest warning{.level = PromptLevel::warning,
                              .message = "Delete <b>all</b>?",
                              .detail = "It cannot be undone.",
                              .buttons = {"Delete", "Keep"},
                              .parent_x_window = 0x2a00004};
  EXPECT_EQ(
      prompt_dialog_arguments(warning),
      (std::vector<std::string>{"zenity", "--question", "--switch", "--no-markup", "--title=Warning",
                                "--icon-name=dialog-warning", "--text=Delete <b>all</b>?\n\nIt cannot be undone.",
                                "--extra-button=Delete", "--extra-button=Keep", "--modal", "--attach=0x2a00004"}));
  PromptDialogRequest critical{.level = PromptLevel::critical, .message = "Failed"};
  EXPECT_EQ(prompt_dialog_arguments(critical),
            (std::vector<std::string>{"zenity", "--question", "--switch", "--no-markup", "--title=Critical",
                                      "--icon-name=dialog-error", "--text=Failed"}));
}

TEST(PromptDialogTest, TheOutputNamesTheFirstButtonWithItsLabel) {
  PromptDialogRequest request{.message = "m", .buttons = {"Yes", "No", "Yes"}};
  EXPECT_EQ(chosen_button(request, "No\n"), 1u);
  EXPECT_EQ(chosen_button(request, "Yes\n"), 0u) << "the first of two with one label";
  EXPECT_EQ(chosen_button(request, ""), std::nullopt) << "dismissed";
  EXPECT_EQ(chosen_button(request, "Maybe\n"), std::nullopt);
}

using ZenityPromptTest = testing::ZenityTest;

TEST_F(ZenityPromptTest, EscapeAnswersTheEscapeButtonAndGivingUpEndsThePrompt) {
  struct Case {
    std::optional<size_t> escape;
    std::optional<size_t> expected;  // once Esc is pressed, then the prompt is given up
  };
  for (const Case& c : {Case{2, 2}, Case{std::nullopt, std::nullopt}}) {
    SCOPED_TRACE(c.escape ? "with an escape button" : "without one");
    PromptDialogRequest request{.message = "Go on?", .buttons = {"Go", "Wait", "Stop"}, .escape_button = c.escape};
    std::atomic<bool> give_up{false};
    std::atomic<bool> answered{false};
    std::optional<base::Result<std::optional<size_t>>> answer;
    std::thread prompt([&] {
      answer = run_prompt_dialog(request, [&] { return give_up.load(); });
      answered = true;
    });
    std::string window = zenity_window("Info");
    // Which zenity shows the prompt now: the server may give the prompt shown again the first
    // one's window id, freed with its client, so the process tells them apart.
    auto shown_by = [&] {
      std::string shown = xdotool(search("Info"));
      return shown.empty() ? std::string() : xdotool({"getwindowpid", shown.substr(0, shown.find('\n'))});
    };
    const std::string first = shown_by();
    // The key follows the focus once the server has given it (tests side by side on the server
    // move the focus too, and a key sent sooner goes to their windows). It can still be lost:
    // Esc again until it tells, but only to the first zenity, or the key would dismiss the
    // prompt shown again. The X server is asked only now and then, so the test does not crowd
    // it with clients.
    bool escaped = false;
    for (int attempt = 0; attempt < 20 && !escaped && !first.empty(); ++attempt) {
      if (shown_by() == first) xdotool({"windowfocus", "--sync", window, "key", "Escape"});
      int polls = 0;
      escaped = base::testing::eventually(
          [&] {
            if (c.escape) return answered.load();
            if (++polls % 50 != 0) return false;
            // Only a button answers: the prompt is back, from a zenity of its own.
            std::string again = shown_by();
            return !again.empty() && again != first;
          },
          std::chrono::seconds(1));
    }
    give_up = true;
    prompt.join();
    ASSERT_FALSE(window.empty()) << "the prompt did not show";
    ASSERT_TRUE(escaped) << "answered " << answered.load() << ": "
                         << (answer && !answer->ok() ? answer->error().to_string() : "no error");
    ASSERT_TRUE(answer && answer->ok()) << (answer ? answer->error().to_string() : "");
    EXPECT_EQ(**answer, c.expected);
    EXPECT_TRUE(no_zenity_window("Info"));
  }
}

}  // namespace
}  // namespace host::shell
