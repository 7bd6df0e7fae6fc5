#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "base/result.h"
#include "host/win/types.h"

// What a lost graphics device asks of the windows: their renderers resized with a fallback
// to recovery, rebuilt on the process's new devices, or the process ended.
namespace brix_windows {

class DevicesHandoff;
struct DirectXDevices;
struct NativeWindowState;
struct WindowHandleList;
class WindowRenderer;

inline constexpr uint32_t kRecoveryAttempts = 5;

// How recovery waits between attempts; tests pass one that records the waits.
using RecoverySleep = std::function<void(std::chrono::milliseconds)>;
void sleep_for_recovery(std::chrono::milliseconds duration);

// Resizes the window's renderer (device pixels). A failure on a working device keeps the
// size pending for the next paint and, unless the paint is the caller, asks for one; a
// failure on a lost device marks the devices invalid and wakes the frame thread.
void resize_renderer(NativeWindowState& state, uint32_t width, uint32_t height, bool from_paint);

// Up to five rebuilds of the renderer on `devices`, 110 to 140 ms apart.
base::Result<void> recover_renderer(WindowRenderer& renderer, const DirectXDevices& devices,
                                    const RecoverySleep& sleep = sleep_for_recovery);

// The window's answer to the process's new devices: its renderer rebuilt and the next frame
// whole, or after a failure another recovery asked for; the fifth failure in a row ends
// the process.
void handle_devices_replaced(NativeWindowState& state, const DirectXDevices& devices,
                             const RecoverySleep& sleep = sleep_for_recovery);

// Ends the process: "Device lost: " and the error's chain.
[[noreturn]] void device_lost_panic(const base::Error& error);

// The frame thread's recovery: new devices into `devices` (five attempts), handed through
// `handoff` to the platform window and then every window, each of which rebuilds its
// renderer during the call; 200 ms later every window is told to redraw.
base::Result<void> recover_lost_device(DirectXDevices& devices, DevicesHandoff& handoff,
                                       host::win::WindowHandle platform_window, uint64_t validation_number,
                                       const std::weak_ptr<WindowHandleList>& windows,
                                       const std::function<base::Result<DirectXDevices>()>& create_devices,
                                       const RecoverySleep& sleep = sleep_for_recovery);

}  // namespace brix_windows
