#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "framework/platform/open_dialog_options.h"
#include "framework/platform/prompt.h"
#include "framework/scheduler/async_lock.h"
#include "framework/scheduler/executor.h"
#include "framework/scheduler/oneshot.h"
#include "host/win/types.h"

// The system's file dialogs and prompts. Each runs on a thread of its own, so the main thread's loop
// goes on; a main-thread task starts it and hands its answer on. A window shows one dialog
// at a time, and its dialogs end when it closes.
namespace brix_windows {

// The dialogs of one native window.
struct DialogOwner {
  explicit DialogOwner(host::win::WindowHandle window) : hwnd(window) {}
  // Set when the window is torn down: its dialogs then close.
  std::shared_ptr<std::atomic<bool>> closed = std::make_shared<std::atomic<bool>>(false);
  host::win::WindowHandle hwnd;
  // Held from before a dialog's thread starts until its answer is in.
  std::shared_ptr<brix::AsyncLock> dialog_lock = std::make_shared<brix::AsyncLock>();
};

// What a dialog asks every 100 ms: whether it must close.
class DialogCancellation {
 public:
  DialogCancellation(std::shared_ptr<std::atomic<bool>> cancel, std::shared_ptr<std::atomic<bool>> owner_closed)
      : cancel_(std::move(cancel)), owner_closed_(std::move(owner_closed)) {}
  bool requested() const { return cancel_->load() || (owner_closed_ && owner_closed_->load()); }

 private:
  std::shared_ptr<std::atomic<bool>> cancel_;
  std::shared_ptr<std::atomic<bool>> owner_closed_;
};

using PathsAnswer = base::Result<std::optional<std::vector<std::string>>>;
using PathAnswer = base::Result<std::optional<std::string>>;
// The index of the chosen answer; none when the prompt ended without one.
using PromptAnswerIndex = base::Result<std::optional<size_t>>;

// The dialog bodies, run on the dialog's thread.
class DialogBackend {
 public:
  virtual ~DialogBackend() = default;
  virtual PathsAnswer open_file_dialog(const brix::OpenDialogOptions& options, host::win::WindowHandle owner,
                                       const DialogCancellation& cancellation) = 0;
  virtual PathAnswer save_file_dialog(const std::string& directory, const std::optional<std::string>& suggested_name,
                                      host::win::WindowHandle owner, const DialogCancellation& cancellation) = 0;
  virtual PromptAnswerIndex show_prompt_dialog(const brix::PromptRequest& request, host::win::WindowHandle owner,
                                               const DialogCancellation& cancellation) = 0;
};

// The answer a prompt's button stands for: the first answer of its kind for ok and cancel
// (they share one meaning), the button's own for the others.
size_t answer_for_button(const std::vector<brix::PromptAnswer>& answers, size_t button);
// The answer Esc and the close box give: the first cancel answer; none when there is none.
std::optional<size_t> escape_answer(const std::vector<brix::PromptAnswer>& answers);

// The desktop's file chooser.
std::shared_ptr<DialogBackend> desktop_dialogs();

brix::OneshotReceiver<PathsAnswer> prompt_for_paths(const brix::ForegroundExecutor& executor,
                                                    std::shared_ptr<DialogBackend> backend,
                                                    std::shared_ptr<DialogOwner> owner,
                                                    brix::OpenDialogOptions options);
brix::OneshotReceiver<PathAnswer> prompt_for_new_path(const brix::ForegroundExecutor& executor,
                                                      std::shared_ptr<DialogBackend> backend,
                                                      std::shared_ptr<DialogOwner> owner, std::string directory,
                                                      std::optional<std::string> suggested_name);

// A prompt over the owner's window. The caller gets the chosen answer's index; anything
// else (no answer, a failure, the owner closing) closes the channel, failures logged.
brix::OneshotReceiver<size_t> show_prompt(const brix::ForegroundExecutor& executor,
                                          std::shared_ptr<DialogBackend> backend, std::shared_ptr<DialogOwner> owner,
                                          brix::PromptRequest request);

}  // namespace brix_windows
