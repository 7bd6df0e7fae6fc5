#pragma once

#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace host::shell {

// Asks the desktop to open `target` (a web address or a folder) with the user's preferred
// program: starts "xdg-open" with `target` as its one argument, found on PATH and started
// directly, never through a shell, and does not wait for it. Fails only when it cannot be
// started.
base::Result<void> open_with_desktop(std::string_view target);

// "http://" or "https://" (any letter case), then a host, and no blanks or control bytes.
bool is_web_address(std::string_view text);

enum class PathKind : uint8_t { folder, file_or_folder };

// An existing absolute path of the kind that is, after links are followed, one of `folders`
// or inside one of them.
bool is_inside_folders(std::string_view text, std::span<const std::filesystem::path> folders, PathKind kind);

// The folders this program keeps its files in: kivora in the roaming and in the local
// application data folders.
std::vector<std::filesystem::path> program_folders();

// Shows `path` selected in its folder: through the file manager's
// org.freedesktop.FileManager1 ShowItems when one runs on the session bus, else by opening
// the folder with open_with_desktop.
base::Result<void> show_in_file_manager(const std::filesystem::path& path);

}  // namespace host::shell
