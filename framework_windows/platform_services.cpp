// The platform's services that hand work to the desktop or another process: restart,
// opening and revealing, the dock menu and jump list, power requests, and the desktop's
// appearance and cursor settings.
#include <fmt/format.h>

#include "base/log.h"
#include "framework/scheduler/future.h"
#include "framework_windows/destination_list.h"
#include "framework_windows/events.h"
#include "framework_windows/log_targets.h"
#include "framework_windows/platform.h"
#include "framework_windows/platform_window.h"
#include "framework_windows/power_request.h"
#include "framework_windows/system_settings.h"
#include "host/shell/executable_path.h"
#include "host/shell/jump_list_store.h"
#include "host/shell/restart.h"
#include "host/shell/shell_open.h"
#include "host/win/cursor.h"
#include "host/win/message_loop.h"
#include "host/win/window.h"

namespace brix_windows {

namespace {

namespace fs = std::filesystem;

// Runs `work` once on a thread of the pool, at medium priority, unobserved.
template <class Work>
void spawn_detached(const brix::BackgroundExecutor& executor, Work work) {
  // The executor polls futures, so the plain callable is wrapped in one. It is ready on its first
  // poll, which is why the waker goes unused.
  executor
      .spawn(brix::poll_fn([work = std::move(work)](const brix::Waker&) mutable {
        work();
        return brix::Poll<brix::Unit>(brix::Unit{});
      }))
      .detach();
}

// Opening runs another program on the target: only what this program keeps is opened so.
base::Result<void> open_own_path(const fs::path& path) {
  const std::vector<fs::path> folders = host::shell::program_folders();
  if (!host::shell::is_inside_folders(path.string(), folders, host::shell::PathKind::file_or_folder)) {
    return base::Error("refused a path outside the program's folders");
  }
  return host::shell::open_with_desktop(path.string());
}

base::Result<void> reveal(const fs::path& path) {
  // A bare name such as "notes.txt" has no parent, and "/" is its own parent, so both are refused
  // before the program's folders are looked up.
  if (!path.has_parent_path() || path.parent_path() == path) return base::Error("No parent folder found");
  const std::vector<fs::path> folders = host::shell::program_folders();
  // The parent is judged here, as a folder, where open_own_path judges the path itself.
  if (!host::shell::is_inside_folders(path.parent_path().string(), folders, host::shell::PathKind::folder)) {
    return base::Error("refused a path outside the program's folders");
  }
  TRY_CONTEXT(host::shell::show_in_file_manager(path), "Can not open target path");
  return {};
}

}  // namespace

// Hands `executable`, or the running program when none is given, to the restart helper. Failing to
// find the running program is logged either way, but stops the restart only when there is nothing
// else to start.
void WindowsPlatform::restart(std::optional<fs::path> executable, std::vector<std::string> arguments) {
  base::Result<fs::path> running = host::shell::executable_path();
  if (!running.ok()) {
    LOG_ERROR(kPlatformLog, "{}", running.error().to_string());
    if (!executable) return;
  }
  fs::path program = executable ? std::move(*executable) : std::move(*running);
  // This runs on the main thread because the quit message must reach the queue of the loop that is
  // to end.
  foreground_executor_
      .spawn(brix::poll_fn([program = std::move(program), arguments = std::move(arguments)](const brix::Waker&) {
        // Quit is posted only once the helper has started; if it can't start, the program keeps
        // running instead of ending with nothing to follow it.
        if (base::Result<pid_t> helper = host::shell::restart_after_exit(program, arguments); !helper.ok()) {
          LOG_ERROR(kPlatformLog, "failed to spawn restart helper: {}", helper.error().to_string());
        } else {
          host::win::post_quit_message(0);
        }
        return brix::Poll<brix::Unit>(brix::Unit{});
      }))
      .detach();
}

void WindowsPlatform::open_url(std::string_view url) {
  if (url.empty()) return;
  // The view is copied into a string, because the work runs later on a pool thread, when the
  // caller's text may be gone.
  spawn_detached(background_executor_, [url = std::string(url)] {
    base::Result<void> opened = host::shell::is_web_address(url)
                                    ? host::shell::open_with_desktop(url)
                                    : base::Result<void>(base::Error("refused an address that is not http or https"));
    // The address stays out of the log: it may carry a password.
    if (!opened.ok()) LOG_ERROR(kPlatformLog, "Opening url: Unable to open target: {}", opened.error().to_string());
  });
}

void WindowsPlatform::open_with_system(const fs::path& path) {
  if (path.empty()) return;
  spawn_detached(background_executor_, [path] {
    if (base::Result<void> opened = open_own_path(path); !opened.ok()) {
      LOG_ERROR(kPlatformLog, "Opening {} with system: Unable to open target: {}", path.string(),
                opened.error().to_string());
    }
  });
}

void WindowsPlatform::reveal_path(const fs::path& path) {
  if (path.empty()) return;
  spawn_detached(background_executor_, [path] {
    if (base::Result<void> revealed = reveal(path); !revealed.ok()) {
      LOG_ERROR(kPlatformLog, "Revealing path {} in the file manager: {}", path.string(), revealed.error().to_string());
    }
  });
}

base::Result<fs::path> WindowsPlatform::app_path() const { return host::shell::executable_path(); }

// Texts and actions grow together, so texts[i] describes dock_actions[i], and i is the index
// perform_dock_menu_action expects. An item that can't become a task takes no index: an action, a
// separator and an action give 0 and 1.
std::vector<DockTaskText> WindowsPlatform::store_dock_actions(std::vector<brix::MenuItem> items) {
  std::vector<JumpTask> actions;
  std::vector<DockTaskText> texts;
  for (brix::MenuItem& item : items) {
    base::Result<JumpTask> task = dock_menu_to_jump_tasks(std::move(item));
    if (!task.ok()) {
      LOG_ERROR(kPlatformLog, "{}", task.error().to_string());
      continue;
    }
    texts.push_back({task->title, task->description});
    actions.push_back(std::move(*task));
  }
  state_->dock_actions = std::move(actions);
  return texts;
}

// The entries are picked up here as a shared pointer, before the job starts. The vector behind it
// is const and update_jump_list swaps in a new one, so a job under way keeps reading its own
// entries without a lock.
brix::Task<std::vector<brix::JumpListEntry>> WindowsPlatform::spawn_jump_list_builder(std::vector<DockTaskText> tasks) {
  return background_executor_.spawn(
      brix::poll_fn([entries = state_->jump_list_entries, tasks = std::move(tasks)](const brix::Waker&) {
        base::Result<host::shell::JumpListStore> store = host::shell::JumpListStore::for_this_program();
        base::Result<std::vector<brix::JumpListEntry>> removed =
            store.ok() ? build_jump_list(*store, *entries, tasks) : std::move(store).error();
        if (!removed.ok()) {
          LOG_ERROR(kPlatformLog, "Failed to update the jump list: {}", removed.error().to_string());
          // A failed store or build answers an empty list, just as when nothing was removed, so
          // the log is the only sign of it.
          return brix::Poll<std::vector<brix::JumpListEntry>>(std::vector<brix::JumpListEntry>{});
        }
        return brix::Poll<std::vector<brix::JumpListEntry>>(std::move(*removed));
      }));
}

// Keeps the recent entries given last and rewrites the list with the new tasks; the removed
// entries the job answers are dropped.
void WindowsPlatform::set_dock_menu(std::vector<brix::MenuItem> items) {
  spawn_jump_list_builder(store_dock_actions(std::move(items))).detach();
}

brix::Task<std::vector<brix::JumpListEntry>> WindowsPlatform::update_jump_list(
    std::vector<brix::MenuItem> items, std::vector<brix::JumpListEntry> entries) {
  std::vector<DockTaskText> tasks = store_dock_actions(std::move(items));
  // Must come before the builder is spawned, which takes the pointer at that moment; otherwise the
  // new tasks would be written with the old entries.
  state_->jump_list_entries = std::make_shared<const std::vector<brix::JumpListEntry>>(std::move(entries));
  return spawn_jump_list_builder(std::move(tasks));
}

// The index is looked up when the platform window handles the message, so an index without an
// action is reported there and not here.
void WindowsPlatform::perform_dock_menu_action(size_t index) {
  auto posted =
      host::win::post_message(platform_window_, kDockAction, state_->validation_number, static_cast<int64_t>(index));
  if (!posted.ok()) LOG_ERROR(kPlatformLog, "unable to post the dock action: {}", posted.error().to_string());
}

base::Result<std::unique_ptr<brix::PowerRequest>> WindowsPlatform::set_power_request(std::string_view reason) {
  return LogindPowerRequest::take(reason);
}

uint8_t WindowsPlatform::window_appearance() const { return static_cast<uint8_t>(read_system_appearance()); }

bool WindowsPlatform::should_auto_hide_scrollbars() const { return read_auto_hide_scrollbars(); }

void WindowsPlatform::hide_cursor() {
  // exchange answers the old value, so only the call that turns the flag from visible to hidden
  // goes on; repeated calls stop here.
  if (!state_->cursor_visible->exchange(false)) return;
  std::shared_lock guard(windows_->lock);
  for (const auto& entry : windows_->entries) {
    std::shared_ptr<NativeWindowState> window = window_state(entry->window);
    if (!window || !window->hovered) continue;
    host::win::set_cursor(host::win::Cursor{});
    return;
  }
}

}  // namespace brix_windows
