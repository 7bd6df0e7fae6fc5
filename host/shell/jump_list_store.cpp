/*
 * Keeps a program's jump list in two files: a JSON store with the recent and removed links, and a
 * desktop entry whose actions are the tasks. Both are built in memory as whole texts and handed to
 * the atomic file writer, so neither is edited in place. A commit reads the old store first and
 * carries its removed links into the new one. The JSON layout comes from the record descriptions,
 * which serve reading and writing alike.
 */
#include "host/shell/jump_list_store.h"

#include <fmt/format.h>

#include <fstream>
#include <sstream>
#include <system_error>

#include "host/shell/atomic_file.h"
#include "host/shell/autostart_entry.h"
#include "host/shell/executable_path.h"
#include "host/shell/known_folders.h"
#include "lib/json/json.h"
#include "lib/json/record.h"

namespace host::shell {

// Declared ahead because the StoredJumpList record below has fields that are vectors of links,
// while the definition comes after the anonymous namespace. It must stay outside that namespace to
// be the same function as the definition.
const json::RecordDesc& json_record(std::type_identity<JumpListLink>);

namespace {

struct StoredJumpList {
  std::vector<JumpListLink> recent;
  std::vector<JumpListLink> removed;
};

const json::RecordDesc& json_record(std::type_identity<StoredJumpList>) {
  using T = StoredJumpList;
  // Built once, on first use, and then shared; the function hands out a reference to it. The
  // quoted names are the keys in the file, so changing one stops existing stores from being read
  // as they are now.
  static const json::RecordDesc desc =
      json::record<T>("StoredJumpList").field<&T::recent>("recent").field<&T::removed>("removed");
  return desc;
}

// A desktop entry's string value: its line breaks, tabs and backslashes escaped.
std::string entry_value(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    // Without the escapes a line break in a title would end the Name line, and the rest would be
    // read as a line of its own. The backslash is escaped too, so that a title holding a backslash
    // and an "n" isn't read back as a line break.
    switch (c) {
      case '\n':
        escaped += "\\n";
        break;
      case '\t':
        escaped += "\\t";
        break;
      case '\r':
        escaped += "\\r";
        break;
      case '\\':
        escaped += "\\\\";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::string exec_line(const std::filesystem::path& executable, const std::vector<std::string>& arguments) {
  // Each argument is quoted by itself, so one with spaces remains one argument when the launcher
  // splits the line.
  std::string line = quote_exec_argument(executable.string());
  for (const std::string& argument : arguments) line += " " + quote_exec_argument(argument);
  return line;
}

std::string desktop_entry_text(const std::filesystem::path& executable, const std::vector<JumpListLink>& tasks) {
  std::string actions;
  // The list names the groups written further down: two tasks give "task-0;task-1;", and each
  // index must match its "[Desktop Action task-N]" header. Tasks are known by position only, so
  // another order gives them other ids.
  for (size_t i = 0; i < tasks.size(); ++i) actions += fmt::format("task-{};", i);
  std::string text = "[Desktop Entry]\nType=Application\nName=kivora\nExec=" + exec_line(executable, {}) + "\n";
  // Without tasks the key is left out altogether rather than written empty.
  if (!actions.empty()) text += "Actions=" + actions + "\n";
  for (size_t i = 0; i < tasks.size(); ++i) {
    text += fmt::format("\n[Desktop Action task-{}]\nName={}\nExec={}\n", i, entry_value(tasks[i].title),
                        exec_line(executable, tasks[i].arguments));
  }
  return text;
}

base::Result<StoredJumpList> read_store(const std::filesystem::path& path) {
  std::error_code error;
  // A first run has no file yet, which counts as an empty store and not as an error. A file that
  // exists but doesn't open or parse is an error, so commit can't take it for an empty one and
  // overwrite it.
  if (!std::filesystem::exists(path, error)) return StoredJumpList{};
  std::ifstream in(path, std::ios::binary);
  if (!in) return base::Error(fmt::format("open {}", path.string()));
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return TRY_CONTEXT(json::json_read_document<StoredJumpList>(bytes.str()), fmt::format("read {}", path.string()));
}

}  // namespace

const json::RecordDesc& json_record(std::type_identity<JumpListLink>) {
  using T = JumpListLink;
  static const json::RecordDesc desc = json::record<T>("JumpListLink")
                                           .field<&T::title>("title")
                                           .field<&T::description>("description")
                                           .field<&T::arguments>("arguments");
  return desc;
}

JumpListStore::JumpListStore(std::filesystem::path store, std::filesystem::path desktop_entry,
                             std::filesystem::path executable)
    : store_(std::move(store)), desktop_entry_(std::move(desktop_entry)), executable_(std::move(executable)) {}

// Fails when no data folder can be found or the path of the running program can't be told; it
// touches no file.
base::Result<JumpListStore> JumpListStore::for_this_program() {
  std::optional<std::filesystem::path> local = known_folder(KnownFolder::LocalAppData);
  if (!local) return base::Error("no home directory");
  std::filesystem::path executable = TRY(executable_path());
  return JumpListStore(*local / "kivora" / "jump_list.json", *local / "applications" / "kivora.desktop",
                       std::move(executable));
}

base::Result<std::vector<JumpListLink>> JumpListStore::removed() const {
  StoredJumpList stored = TRY(read_store(store_));
  return std::move(stored.removed);
}

base::Result<void> JumpListStore::commit(const std::vector<JumpListLink>& recent,
                                         const std::vector<JumpListLink>& tasks) const {
  // Read before anything is written: the removed links have to survive the commit, and an
  // unreadable store ends it here with both files untouched.
  StoredJumpList stored = TRY(read_store(store_));
  stored.recent = recent;
  TRY(write_file_atomic(desktop_entry_, desktop_entry_text(executable_, tasks)));
  TRY(write_file_atomic(store_, json::json_write_pretty(stored)));
  return {};
}

}  // namespace host::shell
