/*
 * Starts a program in a session of its own and returns without waiting for it, so success says
 * that it was started and nothing about how it ends. The child gets this process's environment.
 */
#include "src/update/start_program.h"

#include <spawn.h>
#include <sys/wait.h>

#include <fmt/format.h>

extern char** environ;

namespace kivora::update {

base::Result<void> start_program(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
  std::vector<std::string> texts;
  texts.push_back(program.string());
  texts.insert(texts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers lead into texts, which must not grow or change from here until the spawn has
  // returned.
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Its own session: it outlives this process and the terminal or session that started it.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  // Takes the path as it is, with no search through PATH, and returns the error number instead of
  // setting errno.
  const int failed = posix_spawn(&pid, program.c_str(), nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (failed != 0) return base::Error::from_errno(failed).context(fmt::format("start {}", program.string()));
  return {};
}

}  // namespace kivora::update
