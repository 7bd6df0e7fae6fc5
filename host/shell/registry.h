#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"

namespace host::shell {

enum class RegistryRoot { CurrentUser, LocalMachine };

// A text, a 32-bit number or raw bytes.
using RegistryValue = std::variant<std::string, uint32_t, std::vector<uint8_t>>;

// The named values that the program reads and writes under a root, a key ("Software\...")
// and a value name, kept in one text file. Keys and names match without regard to the case
// of ASCII letters. A value that was never written is absent, and readers fall back to their
// defaults. The values of the current user's Run key are the desktop's autostart entries:
// each string value is the Exec line of the entry named after it.
class Registry {
 public:
  Registry(std::filesystem::path file, std::filesystem::path autostart_folder);

  // The current user's store: "<roaming>/kivora/registry" and "<roaming>/autostart".
  // Nothing when there is no roaming folder.
  static std::optional<Registry> for_current_user();

  std::optional<RegistryValue> read(RegistryRoot root, std::string_view key, std::string_view name) const;
  std::optional<std::string> read_string(RegistryRoot root, std::string_view key, std::string_view name) const;
  std::optional<uint32_t> read_dword(RegistryRoot root, std::string_view key, std::string_view name) const;
  std::optional<std::vector<uint8_t>> read_binary(RegistryRoot root, std::string_view key,
                                                  std::string_view name) const;

  // Stores the value, replacing an earlier one of any type.
  base::Result<void> write(RegistryRoot root, std::string_view key, std::string_view name, RegistryValue value);
  // Removes the value; a value that does not exist counts as removed.
  base::Result<void> remove(RegistryRoot root, std::string_view key, std::string_view name);

 private:
  std::filesystem::path file_;
  std::filesystem::path autostart_folder_;
};

// The current user's Run key, whose values start programs at sign-in.
inline constexpr std::string_view kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

}  // namespace host::shell
