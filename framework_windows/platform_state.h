#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include "base/unique_function.h"
#include "framework/app/app_borrow.h"
#include "framework/keymap/action.h"
#include "framework/platform/dock_menu.h"
#include "framework/scheduler/queue.h"
#include "framework_windows/directx_devices.h"
#include "framework_windows/dispatcher.h"
#include "framework_windows/fast/devices_handoff.h"
#include "framework_windows/frame_request.h"
#include "framework_windows/jump_tasks.h"
#include "framework_windows/platform_callback.h"
#include "framework_windows/window_handle_list.h"
#include "host/win/cursor.h"
#include "host/win/window.h"

namespace brix_windows {

// What the platform shares with its platform window's procedure, on the main thread.
struct WindowsPlatformState {
  WindowsPlatformState(uint64_t validation, std::weak_ptr<WindowHandleList> window_list,
                       std::shared_ptr<WindowsDispatcher> task_dispatcher, brix::MainThreadReceiver receiver)
      : validation_number(validation),
        windows(std::move(window_list)),
        dispatcher(std::move(task_dispatcher)),
        main_receiver(std::move(receiver)) {}

  std::shared_ptr<std::atomic<bool>> cursor_visible = std::make_shared<std::atomic<bool>>(true);
  // The cursor the windows were last told to show.
  std::optional<host::win::Cursor> current_cursor;
  std::shared_ptr<FrameRequestSignal> frame_request = std::make_shared<FrameRequestSignal>();
  // The process's graphics devices, which new windows' renderers are made on; none while
  // headless. Replaced after a device loss.
  std::optional<DirectXDevices> devices;
  // Set by a window that finds the device lost; the frame thread recovers and clears it.
  std::shared_ptr<std::atomic<bool>> devices_invalid = std::make_shared<std::atomic<bool>>(false);
  // Where the frame thread leaves new devices for the platform window and the windows.
  std::shared_ptr<DevicesHandoff> devices_handoff = std::make_shared<DevicesHandoff>();
  // The program's icon, shown for every window; none leaves the desktop's default.
  std::shared_ptr<const host::win::WindowIcon> app_icon;
  // BRIX_DISABLE_DIRECT_COMPOSITION, read once at start.
  bool composition_disabled = false;

  PlatformCallback<void(std::vector<std::string>)> open_urls;
  PlatformCallback<bool()> quit;  // answers whether the application's quit ran
  PlatformCallback<void()> reopen;
  PlatformCallback<void()> keyboard_layout;
  PlatformCallback<void()> suspend;
  PlatformCallback<void()> resume;
  PlatformCallback<void()> power_saving;
  PlatformCallback<void()> displays_changed;
  PlatformCallback<void(const brix::Action&)> app_menu_action;
  PlatformCallback<void()> will_open_app_menu;
  PlatformCallback<bool(const brix::Action&)> validate_app_menu_command;

  // The dock menu: its actions by index, and the recent entries last given, shared with the
  // jump list's builder.
  std::vector<JumpTask> dock_actions;
  std::shared_ptr<const std::vector<brix::JumpListEntry>> jump_list_entries =
      std::make_shared<const std::vector<brix::JumpListEntry>>();

  bool battery_saver = false;
  uint64_t validation_number;
  std::weak_ptr<WindowHandleList> windows;
  std::shared_ptr<WindowsDispatcher> dispatcher;
  brix::MainThreadReceiver main_receiver;
  // Whether the App on this thread exists and is inside an update; private messages that
  // would call into it then wait. The App borrow guard answers, unless a test set a probe.
  base::UniqueFunction<bool()> app_borrowed;

  bool is_app_borrowed() { return app_borrowed ? app_borrowed() : brix::app_borrow::app_is_borrowed(); }
};

}  // namespace brix_windows
