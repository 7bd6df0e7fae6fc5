#include "host/shell/spawn_program.h"

#include <signal.h>
#include <spawn.h>

#include <fmt/format.h>

extern char** environ;

namespace host::shell {

base::Result<pid_t> spawn_program(const std::string& program, const std::vector<std::string>& arguments,
                                  SpawnOptions options) {
  std::vector<std::string> texts;
  texts.reserve(arguments.size() + 1);
  texts.push_back(program);
  texts.insert(texts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  argv.reserve(texts.size() + 1);
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  // An ignored signal stays ignored through exec: the broken pipes this program ignores would
  // otherwise leave a child's pipelines writing on after their reader ended.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (options.new_session) flags |= POSIX_SPAWN_SETSID;
  posix_spawnattr_setflags(&attributes, flags);
  pid_t pid = 0;
  const int failed = options.search_path
                         ? ::posix_spawnp(&pid, program.c_str(), nullptr, &attributes, argv.data(), environ)
                         : ::posix_spawn(&pid, program.c_str(), nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (failed != 0) return base::Error::from_errno(failed).context(fmt::format("start {}", program));
  return pid;
}

}  // namespace host::shell
