/*
 * Stores, reads and removes a program's sign-in entry as a small text file in a folder the caller
 * names. Writing escapes the values and replaces the file through write_file_atomic; reading scans
 * the lines of the main group and undoes that escaping. All three build the path the same way, so
 * an entry is found again under the name it was written with.
 */
#include "host/shell/autostart_entry.h"

#include <fstream>
#include <system_error>

#include "host/shell/atomic_file.h"
#include "host/shell/known_folders.h"

namespace host::shell {

namespace {

std::filesystem::path entry_path(const std::filesystem::path& folder, std::string_view name) {
  return folder / (std::string(name) + ".desktop");
}

// A value as a desktop entry file stores it: backslash, line breaks and tabs escaped.
std::string escape_value(std::string_view value) {
  std::string out;
  for (char c : value) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out;
}

std::string unescape_value(std::string_view value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    // A backslash that ends the value has nothing to escape and is kept as it is.
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    switch (char next = value[++i]) {
      case 's': out += ' '; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case '\\': out += '\\'; break;
      default: out += '\\'; out += next;
    }
  }
  return out;
}

}  // namespace

std::optional<std::filesystem::path> autostart_folder() {
  auto roaming = known_folder(KnownFolder::RoamingAppData);
  if (!roaming) return std::nullopt;
  return *roaming / "autostart";
}

base::Result<void> write_autostart_entry(const std::filesystem::path& folder, std::string_view name,
                                         std::string_view command) {
  std::string text = "[Desktop Entry]\nType=Application\nName=" + escape_value(name) +
                     "\nExec=" + escape_value(command) + "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
  return write_file_atomic(entry_path(folder, name), text);
}

std::optional<std::string> read_autostart_entry(const std::filesystem::path& folder, std::string_view name) {
  std::ifstream in(entry_path(folder, name));
  if (!in) return std::nullopt;
  std::optional<std::string> exec;
  bool in_main_group = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with('[')) {
      // Keys count only inside the main group, since other groups may have an Exec of their own.
      in_main_group = line == "[Desktop Entry]";
      continue;
    }
    if (!in_main_group) continue;
    if (line.starts_with("Exec=")) exec = unescape_value(std::string_view(line).substr(5));
    // Ends the search wherever the line stands in the group, even when an Exec was already found.
    if (line == "Hidden=true") return std::nullopt;
  }
  return exec;
}

base::Result<void> remove_autostart_entry(const std::filesystem::path& folder, std::string_view name) {
  std::error_code error;
  // A missing file makes remove return false but leaves the error clear, so it does not become an
  // Error below.
  std::filesystem::remove(entry_path(folder, name), error);
  if (error) return base::Error::from_errno(error.value()).context("remove " + entry_path(folder, name).string());
  return {};
}

// Comes before escape_value, which write_autostart_entry applies to the whole command. The
// argument a$b becomes "a\$b" here and "a\\$b" in the file, and reading it back yields the first
// form.
std::string quote_exec_argument(std::string_view argument) {
  std::string out = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace host::shell
