/*
 * Stores registry-style values in a text file of "[key]" sections with "name=type:value" lines.
 * Reads load the whole file and search it; write and remove load it, change the list and write it
 * all back, holding one mutex throughout. The current user's Run key takes another path: its
 * values are autostart entries in a folder and never touch the file or the mutex. Keys and names
 * match without regard to ASCII case, and the typed readers are filters over the general read.
 */
#include "host/shell/registry.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <mutex>

#include <fmt/format.h>

#include "base/ascii.h"

#include "host/shell/atomic_file.h"
#include "host/shell/autostart_entry.h"
#include "host/shell/known_folders.h"

namespace host::shell {

namespace {

// One read-modify-write of the file at a time within the process.
std::mutex file_mutex;

struct Entry {
  std::string key;  // with its root: "HKEY_CURRENT_USER\Software\..."
  std::string name;
  RegistryValue value;
};

// The root becomes part of the key, so the same path under both roots stays two separate keys.
std::string full_key(RegistryRoot root, std::string_view key) {
  return std::string(root == RegistryRoot::CurrentUser ? "HKEY_CURRENT_USER\\" : "HKEY_LOCAL_MACHINE\\") +
         std::string(key);
}

// The same path under the local machine root is an ordinary key kept in the file.
bool is_run_key(RegistryRoot root, std::string_view key) {
  return root == RegistryRoot::CurrentUser && base::equal_ignoring_ascii_case(key, kRunKey);
}

// The file is read line by line and a name ends at the first bare "=", so line breaks and "="
// inside a text must not appear as they are. The name "a=b" is written as "a\=b".
std::string escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '=': out += "\\="; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

// Reads an escaped text up to the first unescaped `stop` (or the end); `rest` is what follows it.
std::string unescape(std::string_view text, char stop, std::string_view* rest) {
  std::string out;
  size_t i = 0;
  for (; i < text.size() && text[i] != stop; ++i) {
    // Stepping over the backslash hides the next character from the stop check. With "=" as the
    // stop, "a\=b=dword:5" gives "a=b" and leaves "dword:5". A backslash at the very end has
    // nothing to escape and is kept.
    if (text[i] == '\\' && i + 1 < text.size()) {
      char next = text[++i];
      out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    } else {
      out += text[i];
    }
  }
  if (rest != nullptr) *rest = i < text.size() ? text.substr(i + 1) : std::string_view();
  return out;
}

std::string write_value(const RegistryValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return "sz:" + escape(*text);
  if (const auto* number = std::get_if<uint32_t>(&value)) return "dword:" + std::to_string(*number);
  std::string out = "hex:";
  // Two digits per byte, zero included, because the reader splits the text into pairs: the bytes 5
  // and 255 become "hex:05ff".
  for (uint8_t byte : std::get<std::vector<uint8_t>>(value)) out += fmt::format("{:02x}", byte);
  return out;
}

// The prefix picks the type and so must match what write_value puts out. An unknown prefix or
// malformed number gives none, which makes load skip the line.
std::optional<RegistryValue> read_value(std::string_view text) {
  if (text.starts_with("sz:")) return RegistryValue(unescape(text.substr(3), '\0', nullptr));
  if (text.starts_with("dword:")) {
    text.remove_prefix(6);
    uint32_t number = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // Both checks are needed: "4294967296" is out of range for 32 bits, while "12x" parses as 12
    // but stops before the end.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return RegistryValue(number);
  }
  if (text.starts_with("hex:")) {
    text.remove_prefix(4);
    // An odd count cannot be split into pairs, and the loop below would read past the end. No
    // digits at all is a valid empty value.
    if (text.size() % 2 != 0) return std::nullopt;
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < text.size(); i += 2) {
      uint8_t byte = 0;
      auto [end, error] = std::from_chars(text.data() + i, text.data() + i + 2, byte, 16);
      // A pair such as "1g" parses as 1 without an error, so the end position has to be checked as
      // well.
      if (error != std::errc() || end != text.data() + i + 2) return std::nullopt;
      bytes.push_back(byte);
    }
    return RegistryValue(std::move(bytes));
  }
  return std::nullopt;
}

// The file's entries in file order; lines that do not parse are skipped.
std::vector<Entry> load(const std::filesystem::path& file) {
  std::vector<Entry> entries;
  // A file that cannot be opened yields no lines and so an empty list, which lets the first write
  // start from nothing.
  std::ifstream in(file);
  std::string key;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      key = line.substr(1, line.size() - 2);
      continue;
    }
    // A value before the first section belongs to no key.
    if (key.empty()) continue;
    std::string_view rest;
    std::string name = unescape(line, '=', &rest);
    // A line without "=" leaves the rest empty, which has no known prefix, so it is dropped here.
    if (auto value = read_value(rest)) entries.push_back({key, std::move(name), std::move(*value)});
  }
  return entries;
}

// Groups entries by key, in the order the keys first appear. Entries A/x, B/y, A/z come out as
// section A with x and z, then section B with y. Comments and skipped lines are not in the
// entries, so they do not survive a rewrite.
std::string serialize(const std::vector<Entry>& entries) {
  std::string out = "# Values kivora keeps in place of the Windows registry.\n";
  std::vector<const std::string*> keys;
  for (const auto& entry : entries) {
    // Keys are compared exactly here, so spellings that differ in case get sections of their own,
    // though lookups treat them as equal.
    bool seen = std::any_of(keys.begin(), keys.end(), [&](const std::string* k) { return *k == entry.key; });
    if (!seen) keys.push_back(&entry.key);
  }
  for (const std::string* key : keys) {
    out += "[" + *key + "]\n";
    for (const auto& entry : entries) {
      if (entry.key == *key) out += escape(entry.name) + "=" + write_value(entry.value) + "\n";
    }
  }
  return out;
}

// The predicate refers to the caller's key and name without copying them, so both must outlive it.
auto matching(const std::string& key, std::string_view name) {
  return [&key, name](const Entry& entry) {
    return base::equal_ignoring_ascii_case(entry.key, key) && base::equal_ignoring_ascii_case(entry.name, name);
  };
}

// A value of another type counts as missing; nothing is converted, so a stored number read as text
// gives none.
template <class T>
std::optional<T> read_as(std::optional<RegistryValue> value) {
  if (!value || !std::holds_alternative<T>(*value)) return std::nullopt;
  return std::get<T>(std::move(*value));
}

}  // namespace

Registry::Registry(std::filesystem::path file, std::filesystem::path autostart_folder)
    : file_(std::move(file)), autostart_folder_(std::move(autostart_folder)) {}

// Gives none when the roaming folder is unknown, since both the file and the autostart folder lie
// under it.
std::optional<Registry> Registry::for_current_user() {
  auto roaming = known_folder(KnownFolder::RoamingAppData);
  if (!roaming) return std::nullopt;
  return Registry(*roaming / "kivora" / "registry", *roaming / "autostart");
}

std::optional<RegistryValue> Registry::read(RegistryRoot root, std::string_view key, std::string_view name) const {
  if (is_run_key(root, key)) {
    auto command = read_autostart_entry(autostart_folder_, name);
    if (!command) return std::nullopt;
    return RegistryValue(std::move(*command));
  }
  std::lock_guard lock(file_mutex);
  std::vector<Entry> entries = load(file_);
  std::string wanted = full_key(root, key);
  auto found = std::find_if(entries.begin(), entries.end(), matching(wanted, name));
  if (found == entries.end()) return std::nullopt;
  // The entries are a local copy of the file, so the value can be moved out of them.
  return std::move(found->value);
}

std::optional<std::string> Registry::read_string(RegistryRoot root, std::string_view key, std::string_view name) const {
  return read_as<std::string>(read(root, key, name));
}

std::optional<uint32_t> Registry::read_dword(RegistryRoot root, std::string_view key, std::string_view name) const {
  return read_as<uint32_t>(read(root, key, name));
}

std::optional<std::vector<uint8_t>> Registry::read_binary(RegistryRoot root, std::string_view key,
                                                          std::string_view name) const {
  return read_as<std::vector<uint8_t>>(read(root, key, name));
}

base::Result<void> Registry::write(RegistryRoot root, std::string_view key, std::string_view name,
                                   RegistryValue value) {
  if (is_run_key(root, key)) {
    const auto* command = std::get_if<std::string>(&value);
    // An autostart entry holds a command line, so a number or binary value has no place there.
    if (command == nullptr) return base::Error("the Run key holds only text values");
    return write_autostart_entry(autostart_folder_, name, *command);
  }
  std::lock_guard lock(file_mutex);
  std::vector<Entry> entries = load(file_);
  std::string wanted = full_key(root, key);
  auto found = std::find_if(entries.begin(), entries.end(), matching(wanted, name));
  if (found != entries.end()) {
    // The entry keeps its position and the spelling of its key and name; only the value changes.
    found->value = std::move(value);
  } else {
    entries.push_back({wanted, std::string(name), std::move(value)});
  }
  return write_file_atomic(file_, serialize(entries));
}

base::Result<void> Registry::remove(RegistryRoot root, std::string_view key, std::string_view name) {
  if (is_run_key(root, key)) return remove_autostart_entry(autostart_folder_, name);
  std::lock_guard lock(file_mutex);
  std::vector<Entry> entries = load(file_);
  std::string wanted = full_key(root, key);
  auto removed = std::remove_if(entries.begin(), entries.end(), matching(wanted, name));
  // Removing what is not there succeeds and leaves the file unwritten. Otherwise all matching
  // entries go, where read and write stop at the first.
  if (removed == entries.end()) return {};
  entries.erase(removed, entries.end());
  return write_file_atomic(file_, serialize(entries));
}

}  // namespace host::shell
