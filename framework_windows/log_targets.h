#pragma once

// The platform back end's log targets, one per area: the files of an area log under one name.
namespace brix_windows {

inline constexpr const char* kPlatformLog = "brix_windows::platform";
inline constexpr const char* kKeyboardLog = "brix_windows::keyboard";
inline constexpr const char* kEventsLog = "brix_windows::events";
inline constexpr const char* kWindowLog = "brix_windows::window";
inline constexpr const char* kDisplayLog = "brix_windows::display";
inline constexpr const char* kClipboardLog = "brix_windows::clipboard";
inline constexpr const char* kDeviceRecoveryLog = "brix_windows::fast::device_recovery";
inline constexpr const char* kAtlasLog = "brix_windows::directx_atlas";
inline constexpr const char* kDevicesLog = "brix_windows::directx_devices";
inline constexpr const char* kRendererLog = "brix_windows::directx_renderer";

}  // namespace brix_windows
