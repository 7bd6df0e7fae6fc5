/*
 * Shows file and prompt dialogs on threads of their own, while the main thread polls for the
 * answer. start_dialog spawns a DialogTask, which waits for the owner's dialog lock, starts a
 * detached thread and passes its answer to the caller through a oneshot channel. The cancellation
 * is shared the other way: the dialog's thread asks it whether the caller gave up or the owner
 * closed. Prompts have a second task, PromptAnswerTask, which hands on a chosen index and logs
 * errors.
 */
#include "framework_windows/dialog.h"

#include <pthread.h>

#include <filesystem>
#include <functional>
#include <system_error>
#include <thread>

#include "base/log.h"
#include "framework_windows/log_targets.h"
#include "host/shell/file_dialog.h"
#include "host/shell/prompt_dialog.h"
#include "host/win/window.h"

namespace brix_windows {

namespace {

// std::function needs a copyable callable, and the body is copied into the dialog's thread, so
// whatever it captures must be copyable and usable there.
template <class Answer>
using DialogBody = std::function<Answer(host::win::WindowHandle owner, const DialogCancellation& cancellation)>;

// On the dialog's own thread: the dialog, unless the request was given up before or while it
// showed.
template <class Answer>
void run_dialog_thread(const DialogBody<Answer>& body, host::win::WindowHandle owner,
                       const DialogCancellation& cancellation, brix::OneshotSender<Answer>& sender) {
  // Thread names hold 15 characters.
  pthread_setname_np(pthread_self(), "windows-native-");
  // The request may be given up between the start of the thread and this point; without the check
  // a dialog would still appear.
  if (cancellation.requested()) {
    sender.send(base::Error("dialog cancelled"));
    return;
  }
  Answer answer = body(owner, cancellation);
  // Cancellation wins over an answer that arrived at the same time, so a caller cannot get a
  // choice from a request already given up.
  if (cancellation.requested()) answer = base::Error("dialog cancelled");
  sender.send(std::move(answer));
}

// On the main thread: waits for the owner's turn, starts the dialog's thread and hands its
// answer to the caller; a caller who gives up first ends it, or closes the dialog.
template <class Answer>
class DialogTask {
 public:
  using Output = brix::Unit;

  DialogTask(DialogBody<Answer> body, std::shared_ptr<DialogOwner> owner, brix::OneshotSender<Answer> result,
             std::shared_ptr<std::atomic<bool>> cancel)
      : body_(std::move(body)), owner_(std::move(owner)), result_(std::move(result)), cancel_(std::move(cancel)) {
    // Without an owner there is no lock to wait for: acquire_ stays empty and the first poll can
    // start the thread.
    if (owner_) acquire_.emplace(brix::AsyncLock::acquire(owner_->dialog_lock));
  }

  // Works in two phases, told apart by thread_answer_. While it is empty, the task waits for the
  // lock and starts the thread; after that it waits for the thread's answer. Returning nullopt
  // means not ready yet, and Unit ends the task.
  brix::Poll<brix::Unit> poll(const brix::Waker& waker) {
    if (!thread_answer_) {
      // Also leaves the waker with the caller's channel, so giving up while the lock is still
      // awaited ends the task without a dialog.
      if (result_.poll_closed(waker)) return brix::Unit{};
      if (acquire_) {
        std::optional<brix::AsyncLock::Guard> guard = acquire_->poll(waker);
        if (!guard) return std::nullopt;
        // The guard moves into the member so that the lock stays held across polls. The finished
        // acquire is dropped, so a later poll does not ask it again.
        guard_ = std::move(guard);
        acquire_.reset();
      }
      // Checked after the wait, since the owner may have closed while another dialog held the
      // lock.
      if (result_.is_closed() || cancel_->load() || owner_closed()) return brix::Unit{};
      if (!start_thread()) return brix::Unit{};
    }
    // A caller who gives up while the dialog shows closes it; its answer is then dropped.
    if (result_.is_closed())
      cancel_->store(true);
    else
      (void)result_.poll_closed(waker);
    // Even after a cancel the task waits for the thread to finish, so the lock is not released
    // while the old dialog may still be showing.
    brix::Poll<std::optional<Answer>> answer = thread_answer_->poll(waker);
    if (!answer) return std::nullopt;
    // Released before the answer is sent, so a caller who reacts by opening another dialog does
    // not find this one holding the lock.
    guard_.reset();
    // The outer optional says whether the channel is ready, the inner one whether the thread sent
    // an answer before its sender went away.
    if (*answer)
      result_.send(std::move(**answer));
    else
      result_.send(base::Error("native dialog thread ended without a result"));
    return brix::Unit{};
  }

 private:
  // A dialog without an owner does not count as closed.
  bool owner_closed() const { return owner_ && owner_->closed->load(); }

  // Answers false when no thread could be started. The error has then been sent to the caller
  // already, so poll has nothing left to do but end.
  bool start_thread() {
    auto [sender, receiver] = brix::oneshot<Answer>();
    DialogCancellation cancellation(cancel_, owner_ ? owner_->closed : nullptr);
    host::win::WindowHandle window = owner_ ? owner_->hwnd : host::win::WindowHandle{};
    try {
      // The thread is detached and may outlive this task, so it owns copies of all it uses and
      // refers to no member. The lambda is mutable because run_dialog_thread takes the sender by a
      // non-const reference.
      std::thread([body = body_, window, cancellation, sender = std::move(sender)]() mutable {
        run_dialog_thread(body, window, cancellation, sender);
      }).detach();
    } catch (const std::system_error& error) {
      // std::thread throws system_error when the system cannot start a thread. The lock is given
      // back first, as it is on the normal path.
      guard_.reset();
      result_.send(base::Error(std::string("failed to start the dialog thread: ") + error.what()));
      return false;
    }
    // Set once the thread runs; from here on poll takes its second phase.
    thread_answer_.emplace(std::move(receiver));
    return true;
  }

  DialogBody<Answer> body_;
  std::shared_ptr<DialogOwner> owner_;
  brix::OneshotSender<Answer> result_;
  // Set on the main thread when the caller gives up and read on the dialog's thread, hence atomic
  // and shared.
  std::shared_ptr<std::atomic<bool>> cancel_;
  // Empty without an owner, and again once the lock is held.
  std::optional<brix::AsyncLock::Acquire> acquire_;
  std::optional<brix::AsyncLock::Guard> guard_;
  std::optional<brix::OneshotReceiver<Answer>> thread_answer_;
};

template <class Answer>
brix::OneshotReceiver<Answer> start_dialog(const brix::ForegroundExecutor& executor, std::shared_ptr<DialogOwner> owner,
                                           DialogBody<Answer> body) {
  auto [sender, receiver] = brix::oneshot<Answer>();
  // An owner already closed is answered at once, with no task spawned and no wait for the lock.
  if (owner && owner->closed->load()) {
    sender.send(base::Error("dialog owner has closed"));
    return std::move(receiver);
  }
  executor
      .spawn(DialogTask<Answer>(std::move(body), std::move(owner), std::move(sender),
                                std::make_shared<std::atomic<bool>>(false)))
      .detach();
  // The move is spelled out because receiver is a structured binding, which return does not move
  // by itself.
  return std::move(receiver);
}

// Answers 0 for no parent, both when there is no owner and when the window has no native surface.
uint32_t x_window_of(host::win::WindowHandle window) {
  if (!window) return 0;
  std::optional<host::win::NativeSurface> surface = host::win::native_surface(window);
  return surface ? surface->x_window : 0;
}

// Translates the framework's requests into those of the desktop dialogs and their answers back. It
// runs on the dialogs' threads and holds no state, so dialogs of different owners can use one
// object at the same time.
class DesktopDialogs final : public DialogBackend {
 public:
  PathsAnswer open_file_dialog(const brix::OpenDialogOptions& options, host::win::WindowHandle owner,
                               const DialogCancellation& cancellation) override {
    host::shell::FileDialogRequest request;
    request.folders = options.pick_folders;
    request.multiple = options.allow_multiple;
    request.accept_label = options.button_label;
    request.parent_x_window = x_window_of(owner);
    return host::shell::run_file_dialog(request, [&] { return cancellation.requested(); });
  }

  PathAnswer save_file_dialog(const std::string& directory, const std::optional<std::string>& suggested_name,
                              host::win::WindowHandle owner, const DialogCancellation& cancellation) override {
    host::shell::FileDialogRequest request;
    request.save = true;
    request.suggested_name = suggested_name;
    request.parent_x_window = x_window_of(owner);
    // canonical fails on a folder that does not exist. That is logged and the dialog opens without
    // a starting folder, as it does for an empty directory.
    if (!directory.empty()) {
      std::error_code error;
      std::filesystem::path folder = std::filesystem::canonical(directory, error);
      if (error)
        LOG_ERROR(kPlatformLog, "failed to canonicalize directory: {}", error.message());
      else
        request.folder = folder.string();
    }
    std::optional<std::vector<std::string>> chosen =
        TRY(host::shell::run_file_dialog(request, [&] { return cancellation.requested(); }));
    // The dialog answers with a list even when saving, and the first path is taken. No list or an
    // empty one means that nothing was chosen, which is not an error.
    if (!chosen || chosen->empty()) return std::optional<std::string>();
    return std::optional<std::string>(std::move(chosen->front()));
  }

  PromptAnswerIndex show_prompt_dialog(const brix::PromptRequest& request, host::win::WindowHandle owner,
                                       const DialogCancellation& cancellation) override {
    host::shell::PromptDialogRequest dialog;
    // A severity other than Info and Warning is shown as critical.
    dialog.level = request.severity == brix::PromptSeverity::Info      ? host::shell::PromptLevel::info
                   : request.severity == brix::PromptSeverity::Warning ? host::shell::PromptLevel::warning
                                                                       : host::shell::PromptLevel::critical;
    dialog.message = request.message;
    dialog.detail = request.detail;
    for (const brix::PromptAnswer& answer : request.answers) dialog.buttons.emplace_back(answer.label.view());
    dialog.escape_button = escape_answer(request.answers);
    dialog.parent_x_window = x_window_of(owner);
    std::optional<size_t> button =
        TRY(host::shell::run_prompt_dialog(dialog, [&] { return cancellation.requested(); }));
    // A dialog closed without a button is a success holding nothing, kept apart from a failure,
    // which TRY has already returned.
    if (!button) return std::optional<size_t>();
    return std::optional<size_t>(answer_for_button(request.answers, *button));
  }
};

// Between the prompt's dialog task and its caller: only an answer goes on.
class PromptAnswerTask {
 public:
  using Output = brix::Unit;

  PromptAnswerTask(brix::OneshotReceiver<PromptAnswerIndex> dialog, brix::OneshotSender<size_t> caller)
      : dialog_(std::move(dialog)), caller_(std::move(caller)) {}

  brix::Poll<brix::Unit> poll(const brix::Waker& waker) {
    // A caller who gives up lets the dialog go, which closes it.
    if (caller_.poll_closed(waker)) return brix::Unit{};
    // The answer is wrapped four deep: whether it is ready, whether the thread sent one, whether
    // the dialog worked, and whether a button was chosen. When no button was chosen, the task ends
    // without logging or sending.
    brix::Poll<std::optional<PromptAnswerIndex>> got = dialog_.poll(waker);
    if (!got) return std::nullopt;
    if (!*got) {
      LOG_ERROR(kWindowLog, "native dialog thread stopped");
    } else if (!(*got)->ok()) {
      LOG_ERROR(kWindowLog, "{}", (*got)->error().to_string());
    } else if (std::optional<size_t> index = ***got) {
      caller_.send(*index);
    }
    return brix::Unit{};
  }

 private:
  brix::OneshotReceiver<PromptAnswerIndex> dialog_;
  brix::OneshotSender<size_t> caller_;
};

}  // namespace

std::shared_ptr<DialogBackend> desktop_dialogs() { return std::make_shared<DesktopDialogs>(); }

// Buttons of the same kind count as one answer, the first of that kind, while a Custom button
// stands for itself. With the kinds Custom, Cancel, Cancel, button 2 gives 1 and button 0 gives 0.
// The button must be an index into answers, as it is not checked.
size_t answer_for_button(const std::vector<brix::PromptAnswer>& answers, size_t button) {
  brix::PromptAnswer::Kind kind = answers[button].kind;
  if (kind == brix::PromptAnswer::Kind::Custom) return button;
  for (size_t i = 0; i < answers.size(); ++i) {
    if (answers[i].kind == kind) return i;
  }
  return button;
}

// The first Cancel answer is the one Escape gives; without one, Escape has no answer to give.
std::optional<size_t> escape_answer(const std::vector<brix::PromptAnswer>& answers) {
  for (size_t i = 0; i < answers.size(); ++i) {
    if (answers[i].kind == brix::PromptAnswer::Kind::Cancel) return i;
  }
  return std::nullopt;
}

brix::OneshotReceiver<size_t> show_prompt(const brix::ForegroundExecutor& executor,
                                          std::shared_ptr<DialogBackend> backend, std::shared_ptr<DialogOwner> owner,
                                          brix::PromptRequest request) {
  // The body takes over the backend and the request, which keeps both alive on the dialog's thread
  // after this function has returned.
  brix::OneshotReceiver<PromptAnswerIndex> dialog =
      start_dialog<PromptAnswerIndex>(executor, std::move(owner),
                                      [backend = std::move(backend), request = std::move(request)](
                                          host::win::WindowHandle window, const DialogCancellation& cancellation) {
                                        return backend->show_prompt_dialog(request, window, cancellation);
                                      });
  auto [sender, receiver] = brix::oneshot<size_t>();
  executor.spawn(PromptAnswerTask(std::move(dialog), std::move(sender))).detach();
  return std::move(receiver);
}

brix::OneshotReceiver<PathsAnswer> prompt_for_paths(const brix::ForegroundExecutor& executor,
                                                    std::shared_ptr<DialogBackend> backend,
                                                    std::shared_ptr<DialogOwner> owner,
                                                    brix::OpenDialogOptions options) {
  // The dialog's own channel goes straight to the caller, so errors reach it too, unlike with
  // show_prompt.
  return start_dialog<PathsAnswer>(executor, std::move(owner),
                                   [backend = std::move(backend), options = std::move(options)](
                                       host::win::WindowHandle window, const DialogCancellation& cancellation) {
                                     return backend->open_file_dialog(options, window, cancellation);
                                   });
}

brix::OneshotReceiver<PathAnswer> prompt_for_new_path(const brix::ForegroundExecutor& executor,
                                                      std::shared_ptr<DialogBackend> backend,
                                                      std::shared_ptr<DialogOwner> owner, std::string directory,
                                                      std::optional<std::string> suggested_name) {
  return start_dialog<PathAnswer>(
      executor, std::move(owner),
      [backend = std::move(backend), directory = std::move(directory), suggested_name = std::move(suggested_name)](
          host::win::WindowHandle window, const DialogCancellation& cancellation) {
        return backend->save_file_dialog(directory, suggested_name, window, cancellation);
      });
}

}  // namespace brix_windows
