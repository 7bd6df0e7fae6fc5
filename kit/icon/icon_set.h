#pragma once

#include <span>
#include <string_view>

namespace brix_kit {

// One of the kit's icons as the program carries it: its asset path and its SVG document.
struct EmbeddedIcon {
  std::string_view path;  // "icons/check.svg"
  std::string_view svg;
};

// Every icon, ordered by path; the build writes the table from kit/icon/icons.
std::span<const EmbeddedIcon> embedded_icons();

// The names the app's code uses for the icons it draws in its own places.
namespace icons {
inline constexpr std::string_view kCheck = "icons/check.svg";
inline constexpr std::string_view kLock = "icons/lock.svg";
inline constexpr std::string_view kGlobe = "icons/globe.svg";
inline constexpr std::string_view kExternalLink = "icons/external-link.svg";
inline constexpr std::string_view kChevronRight = "icons/chevron-right.svg";
inline constexpr std::string_view kChevronDown = "icons/chevron-down.svg";
inline constexpr std::string_view kChevronLeft = "icons/chevron-left.svg";
inline constexpr std::string_view kLoader = "icons/loader.svg";
inline constexpr std::string_view kWindowMinimize = "icons/window-minimize.svg";
inline constexpr std::string_view kWindowMaximize = "icons/window-maximize.svg";
inline constexpr std::string_view kWindowRestore = "icons/window-restore.svg";
inline constexpr std::string_view kWindowClose = "icons/window-close.svg";
}  // namespace icons

}  // namespace brix_kit
