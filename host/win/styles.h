#pragma once

#include <cstdint>

// Window style bits. The values are the classic desktop ones, so that masks computed over
// them keep their meaning.
namespace host::win::style {

inline constexpr uint32_t overlapped = 0x00000000;
inline constexpr uint32_t popup = 0x80000000;       // no frame of its own
inline constexpr uint32_t visible = 0x10000000;
inline constexpr uint32_t disabled = 0x08000000;
inline constexpr uint32_t caption = 0x00C00000;     // a title bar: decorated by the window manager
inline constexpr uint32_t system_menu = 0x00080000;
inline constexpr uint32_t thick_frame = 0x00040000; // resizable by the user
inline constexpr uint32_t minimize_box = 0x00020000;
inline constexpr uint32_t maximize_box = 0x00010000;
inline constexpr uint32_t overlapped_window = caption | system_menu | thick_frame | minimize_box | maximize_box;

}  // namespace host::win::style

namespace host::win::ex_style {

inline constexpr uint32_t dialog_modal_frame = 0x00000001;
inline constexpr uint32_t topmost = 0x00000008;              // kept above other windows
inline constexpr uint32_t transparent = 0x00000020;          // input passes through (with layered)
inline constexpr uint32_t tool_window = 0x00000080;          // no taskbar entry, utility type
inline constexpr uint32_t app_window = 0x00040000;
inline constexpr uint32_t layered = 0x00080000;              // per-pixel alpha: an ARGB surface
inline constexpr uint32_t no_redirection_bitmap = 0x00200000;
inline constexpr uint32_t no_activate = 0x08000000;          // showing or clicking never activates

}  // namespace host::win::ex_style
