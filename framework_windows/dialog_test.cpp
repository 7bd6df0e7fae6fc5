/*
 * Runs dialog requests against a scripted backend on a headless window system and checks the
 * turns, cancellations and answers their callers see. A request starts on the test's thread, while
 * its body blocks on another thread inside ScriptedDialogs until it finds a queued answer or a
 * cancellation. The two threads meet in that backend's mutex-guarded queue and counters. Tests
 * therefore wait with pump_until before they look: first until a dialog shows, then, once an
 * answer is queued, until the receiver has it. A queued answer goes to whichever dialog takes it
 * first, so the intended one must be the one showing.
 */
#include "framework_windows/dialog.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "framework/testing/log_capture.h"
#include "framework_windows/platform.h"
#include "host/win/message_loop.h"
#include "host/win/test_support.h"
#include "host/win/window_system.h"

namespace brix_windows {
namespace {

namespace win = host::win;
using win::testing::pump_until;

// Dialogs that show until the test answers them or they are asked to close, which they
// notice at their next 100 ms check.
class ScriptedDialogs final : public DialogBackend {
 public:
  PathsAnswer open_file_dialog(const brix::OpenDialogOptions& options, win::WindowHandle owner,
                               const DialogCancellation& cancellation) override {
    // The lock is held for the whole body except inside wait_for, so the test sees shown_ and
    // showing_ change together.
    std::unique_lock lock(mutex_);
    shown_.push_back(options.button_label.value_or("open"));
    ++showing_;
    owners_.push_back(owner);
    changed_.notify_all();
    std::optional<PathsAnswer> answer;
    while (!answer) {
      // Cancellation is checked before the queue, so a closing dialog leaves a queued answer for
      // the next one. It ends as an empty success rather than an error; the "dialog cancelled"
      // error a test expects is made outside this body.
      if (cancellation.requested()) {
        ++noticed_cancellations_;
        answer = PathsAnswer(std::optional<std::vector<std::string>>());
        break;
      }
      if (!answers_.empty()) {
        answer = std::move(answers_.front());
        answers_.erase(answers_.begin());
        break;
      }
      // An answer wakes this wait at once through changed_, but setting a cancellation flag
      // notifies nobody, so a cancellation is seen when the 100 ms run out.
      changed_.wait_for(lock, std::chrono::milliseconds(100));
    }
    --showing_;
    changed_.notify_all();
    return std::move(*answer);
  }

  PathAnswer save_file_dialog(const std::string& directory, const std::optional<std::string>& name,
                              win::WindowHandle owner, const DialogCancellation& cancellation) override {
    // Borrows the file dialog's body, so save dialogs share its queue and appear in shown() and
    // showing() too. A scripted choice needs at least one path because front() is read: {"/srv"}
    // with the name "report.txt" gives "/srv/report.txt".
    PathsAnswer chosen =
        open_file_dialog(brix::OpenDialogOptions{.button_label = "save " + directory}, owner, cancellation);
    if (!chosen.ok()) return chosen.error();
    if (!*chosen) return std::optional<std::string>();
    return std::optional<std::string>((*chosen)->front() + "/" + name.value_or(""));
  }

  // Shown as "prompt <message>"; the test answers with the chosen button's index as a path.
  PromptAnswerIndex show_prompt_dialog(const brix::PromptRequest& request, win::WindowHandle owner,
                                       const DialogCancellation& cancellation) override {
    PathsAnswer chosen =
        open_file_dialog(brix::OpenDialogOptions{.button_label = "prompt " + request.message}, owner, cancellation);
    if (!chosen.ok()) return chosen.error();
    if (!*chosen) return std::optional<size_t>();
    // The button travels as text, which must be a number because stoul throws on anything else.
    // With the kinds Ok, Custom, Cancel, Ok, the text "3" becomes button 3 and then answer 0, the
    // first Ok.
    return std::optional<size_t>(answer_for_button(request.answers, std::stoul((*chosen)->front())));
  }

  // The answer stays queued until a dialog body takes it, oldest first, so it may be given before
  // a dialog shows.
  void answer(PathsAnswer answer) {
    std::lock_guard lock(mutex_);
    answers_.push_back(std::move(answer));
    changed_.notify_all();
  }
  size_t showing() {
    std::lock_guard lock(mutex_);
    return showing_;
  }
  std::vector<std::string> shown() {
    std::lock_guard lock(mutex_);
    return shown_;
  }
  size_t noticed_cancellations() {
    std::lock_guard lock(mutex_);
    return noticed_cancellations_;
  }

 private:
  // Guards the fields below, which the dialog's thread and the test's thread share.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<PathsAnswer> answers_;
  std::vector<std::string> shown_;
  std::vector<win::WindowHandle> owners_;
  size_t showing_ = 0;
  size_t noticed_cancellations_ = 0;
};

// A receiver's answer once it has come; polled with a waker that does nothing, since the
// test's loop polls it again.
template <class T>
std::optional<std::optional<T>> answer_of(brix::OneshotReceiver<T>& receiver) {
  brix::Poll<std::optional<T>> got = receiver.poll(brix::Waker::noop());
  // There are two levels of none: the outer one means nothing has come yet, the inner one that the
  // channel closed without a value.
  if (!got) return std::nullopt;
  return std::move(*got);
}

class BrixWindowsDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Chosen before the platform is created, so that the platform is built on the headless system.
    ASSERT_TRUE(win::use_window_system(win::WindowSystem::headless).ok());
    auto made = WindowsPlatform::create(true);
    ASSERT_TRUE(made.ok()) << made.error().to_string();
    platform = std::move(made).take();
  }
  void TearDown() override {
    // The platform goes first, so that messages posted during its shutdown are drained as well and
    // do not reach the next test.
    platform.reset();
    while (win::peek_message()) {
    }
  }

  brix::OneshotReceiver<PathsAnswer> open(std::shared_ptr<DialogOwner> with, std::string label) {
    return prompt_for_paths(platform->foreground_executor(), dialogs, std::move(with),
                            brix::OpenDialogOptions{.button_label = std::move(label)});
  }

  std::unique_ptr<WindowsPlatform> platform;
  std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
  std::shared_ptr<DialogOwner> owner = std::make_shared<DialogOwner>(win::WindowHandle{77});
};

TEST_F(BrixWindowsDialogTest, AWindowsDialogsShowOneAfterTheOther) {
  auto first = open(owner, "first");
  auto second = open(owner, "second");
  // Both requests have been made, but the second waits for the owner's dialog_lock, so the count
  // stops at one.
  ASSERT_TRUE(pump_until([&] { return dialogs->showing() == 1; }));
  dialogs->answer(std::optional<std::vector<std::string>>({"/tmp/a", "/tmp/b"}));
  std::optional<std::optional<PathsAnswer>> got;
  ASSERT_TRUE(pump_until([&] { return (got = answer_of(first)).has_value(); }));
  ASSERT_TRUE(*got && (*got)->ok());
  EXPECT_EQ(***got, (std::vector<std::string>{"/tmp/a", "/tmp/b"}));

  // The size shows that the second dialog has started, the count that the first has left.
  ASSERT_TRUE(pump_until([&] { return dialogs->shown().size() == 2 && dialogs->showing() == 1; }));
  EXPECT_EQ(dialogs->shown(), (std::vector<std::string>{"first", "second"})) << "never both at once";
  dialogs->answer(std::optional<std::vector<std::string>>());
  ASSERT_TRUE(pump_until([&] { return (got = answer_of(second)).has_value(); }));
  ASSERT_TRUE(*got && (*got)->ok());
  EXPECT_EQ(***got, std::nullopt) << "cancelling is no error";
}

TEST_F(BrixWindowsDialogTest, ClosingTheOwnerClosesItsDialogAndFreesItsTurn) {
  auto request = open(owner, "open");
  ASSERT_TRUE(pump_until([&] { return dialogs->showing() == 1; }));
  // The flag wakes nobody; the dialog finds it at its next check, well after this line has
  // returned.
  owner->closed->store(true);
  std::optional<std::optional<PathsAnswer>> got;
  ASSERT_TRUE(pump_until([&] { return (got = answer_of(request)).has_value(); }));
  ASSERT_TRUE(*got && !(*got)->ok());
  EXPECT_EQ((*got)->error().to_string(), "dialog cancelled");
  EXPECT_EQ(dialogs->noticed_cancellations(), 1u);
  EXPECT_FALSE(owner->dialog_lock->held()) << "the window may go now";

  // A request on a window already being torn down shows nothing.
  auto late = open(owner, "late");
  // Polled once without pumping: the refusal must already be in the channel when open returns.
  got = answer_of(late);
  ASSERT_TRUE(got && *got && !(*got)->ok());
  EXPECT_EQ((*got)->error().to_string(), "dialog owner has closed");
  EXPECT_EQ(dialogs->shown().size(), 1u);
}

TEST_F(BrixWindowsDialogTest, ACallerWhoGivesUpClosesTheDialog) {
  {
    // Leaving this scope destroys the receiver, and that is the only sign the dialog gets that its
    // caller has gone.
    auto request = open(owner, "open");
    ASSERT_TRUE(pump_until([&] { return dialogs->showing() == 1; }));
  }
  // No receiver is left to report the end, so the test watches the count and the lock instead. The
  // lock must be free too, or the next request would still be waiting behind this one.
  ASSERT_TRUE(pump_until([&] { return dialogs->showing() == 0 && !owner->dialog_lock->held(); }));
  EXPECT_EQ(dialogs->noticed_cancellations(), 1u);

  // One who gives up while waiting for the window's turn never gets a dialog.
  auto showing = open(owner, "showing");
  ASSERT_TRUE(pump_until([&] { return dialogs->showing() == 1; }));
  { auto waiting = open(owner, "never shown"); }
  // Queued behind a request whose receiver is already gone. If that one still took its turn,
  // "never shown" would be the third entry below instead of "after".
  auto after = open(owner, "after");
  // Goes to "showing", the one dialog on screen; its end passes the turn on.
  dialogs->answer(std::optional<std::vector<std::string>>());
  ASSERT_TRUE(pump_until([&] { return dialogs->shown().size() == 3; }));
  EXPECT_EQ(dialogs->shown(), (std::vector<std::string>{"open", "showing", "after"}));
  dialogs->answer(std::optional<std::vector<std::string>>());
  ASSERT_TRUE(pump_until([&] { return answer_of(after).has_value(); }));
}

TEST_F(BrixWindowsDialogTest, SaveDialogsWithoutAnOwnerAnswerOnePath) {
  // With no owner there is no lock to wait for and no closed flag to watch, so the null pointer
  // must be accepted all the way to the dialog.
  auto request = prompt_for_new_path(platform->foreground_executor(), dialogs, nullptr, "/srv", "report.txt");
  ASSERT_TRUE(pump_until([&] { return dialogs->showing() == 1; }));
  dialogs->answer(std::optional<std::vector<std::string>>({"/srv"}));
  std::optional<std::optional<PathAnswer>> got;
  ASSERT_TRUE(pump_until([&] { return (got = answer_of(request)).has_value(); }));
  ASSERT_TRUE(*got && (*got)->ok());
  EXPECT_EQ(***got, "/srv/report.txt");
  EXPECT_EQ(dialogs->shown(), (std::vector<std::string>{"save /srv"}));
}

TEST(PromptAnswersTest, ButtonsOfOneKindShareTheFirstsAnswerAndEscapeIsTheFirstCancel) {
  using Kind = brix::PromptAnswer::Kind;
  auto answers = [](std::initializer_list<Kind> kinds) {
    std::vector<brix::PromptAnswer> list;
    for (Kind kind : kinds) list.push_back({kind, "label"});
    return list;
  };
  // No kind repeats here, so each button keeps its own index.
  std::vector<brix::PromptAnswer> ok_custom_cancel = answers({Kind::Ok, Kind::Custom, Kind::Cancel});
  EXPECT_EQ(answer_for_button(ok_custom_cancel, 1), 1u);
  EXPECT_EQ(answer_for_button(ok_custom_cancel, 2), 2u);
  EXPECT_EQ(escape_answer(ok_custom_cancel), 2u);
  // Button 3 is the second Ok and gives index 1, where the first Ok stands; button 4 is the second
  // Cancel and gives index 2. Escape follows the same first Cancel.
  std::vector<brix::PromptAnswer> repeated = answers({Kind::Custom, Kind::Ok, Kind::Cancel, Kind::Ok, Kind::Cancel});
  EXPECT_EQ(answer_for_button(repeated, 3), 1u);
  EXPECT_EQ(answer_for_button(repeated, 4), 2u);
  EXPECT_EQ(escape_answer(repeated), 2u);
  EXPECT_EQ(escape_answer(answers({Kind::Ok, Kind::Custom})), std::nullopt) << "only a button answers";
}

TEST_F(BrixWindowsDialogTest, APromptPassesOnOnlyTheChosenAnswer) {
  // One scripted outcome: what the dialog returns, the index the caller gets (none when the
  // channel closes) and the log lines expected.
  struct Case {
    const char* what;
    PathsAnswer scripted;
    std::optional<size_t> expected;
    std::vector<std::string> logged;
  };
  const Case cases[] = {
      {"a button", std::optional<std::vector<std::string>>({"1"}), 1u, {}},
      {"a button of a kind answered before", std::optional<std::vector<std::string>>({"3"}), 0u, {}},
      {"none", std::optional<std::vector<std::string>>(), std::nullopt, {}},
      {"a failure", base::Error("no display"), std::nullopt, {"brix_windows::window: no display"}},
  };
  using Kind = brix::PromptAnswer::Kind;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Empties the capture, so the lines taken below come from this case alone.
    brix::testing::LogCapture::installed().take();
    auto answer = show_prompt(platform->foreground_executor(), dialogs, owner,
                              {brix::PromptSeverity::Warning,
                               "Quit?",
                               std::nullopt,
                               {{Kind::Ok, "Quit"}, {Kind::Custom, "Later"}, {Kind::Cancel, "No"}, {Kind::Ok, "Yes"}}});
    ASSERT_TRUE(pump_until([&] { return dialogs->showing() == 1; }));
    dialogs->answer(c.scripted);
    std::optional<std::optional<size_t>> got;
    ASSERT_TRUE(pump_until([&] { return (got = answer_of(answer)).has_value(); }));
    // An unanswered prompt and a failed one look the same to the caller, since both close the
    // channel; the log is what tells them apart.
    EXPECT_EQ(*got, c.expected);
    std::vector<std::string> logged;
    for (auto& line : brix::testing::LogCapture::installed().take()) {
      // Keeps lines from this library's targets, so that logging from elsewhere cannot break the
      // comparison.
      if (line.target.starts_with("brix_windows")) logged.push_back(line.target + ": " + line.message);
    }
    EXPECT_EQ(logged, c.logged);
  }
  EXPECT_EQ(dialogs->shown().back(), "prompt Quit?");

  // A window being torn down shows no prompt.
  owner->closed->store(true);
  auto late =
      show_prompt(platform->foreground_executor(), dialogs, owner, {brix::PromptSeverity::Info, "Late", {}, {}});
  std::optional<std::optional<size_t>> got;
  ASSERT_TRUE(pump_until([&] { return (got = answer_of(late)).has_value(); }));
  EXPECT_EQ(*got, std::nullopt);
  std::vector<std::string> logged;
  for (auto& line : brix::testing::LogCapture::installed().take()) logged.push_back(line.message);
  EXPECT_EQ(logged, std::vector<std::string>{"dialog owner has closed"});
  // One prompt for each of the four cases; the late one added none.
  EXPECT_EQ(dialogs->shown().size(), 4u);
}

}  // namespace
}  // namespace brix_windows
