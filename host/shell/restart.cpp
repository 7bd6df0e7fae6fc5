/*
 * Restarts a program by leaving behind a forked helper that outlives this process. Everything the
 * helper needs (the pidfd, the argument array and two environments) is built before the fork,
 * because afterwards it must not allocate. The helper then waits for its parent to end, resets
 * what it inherited and replaces itself with the program.
 */
#include "host/shell/restart.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/shell/unique_fd.h"

extern char** environ;

namespace host::shell {

namespace {

// The check for '=' right after the name keeps longer names apart: VESK_RESTART_PID_X=1 is no
// match for VESK_RESTART_PID. Reading entry[length] stays inside the text, since the comparison
// before it matched that many characters.
bool is_restart_variable(const char* entry) {
  for (const char* name : {kRestartPidVariable, kRestartExecutableVariable, kRestartArgumentsVariable}) {
    size_t length = std::strlen(name);
    if (std::strncmp(entry, name, length) == 0 && entry[length] == '=') return true;
  }
  return false;
}

// Texts and the pointer arrays over them, made before the fork: the helper may call only
// what is safe between fork and exec.
struct CStrings {
  std::vector<std::string> texts;
  std::vector<char*> pointers;
  // Call it after the last text is added: growing the vector may move the strings and leave the
  // pointers dangling. The null at the end is how execve finds the end of the array.
  char** finish() {
    pointers.clear();
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers.data();
  }
};

}  // namespace

std::string quote_restart_arguments(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments) {
    if (!line.empty()) line += ' ';
    line += '"';
    // Backslashes are held back until the next character decides their number. Two before a quote
    // become 2 * 2 + 1 = 5 and then the quote; before another character they stay two; at the end
    // of the argument they become four, so that the closing quote is not escaped.
    size_t backslashes = 0;
    for (char c : argument) {
      if (c == '\\') {
        ++backslashes;
        continue;
      }
      line.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
      backslashes = 0;
      line += c;
    }
    line.append(2 * backslashes, '\\');
    line += '"';
  }
  return line;
}

namespace {

// "NAME=value". Built by appending, not by `+` on a temporary: g++ 12 reads the inlined copies
// of that chain as writing past the temporary's small-string buffer (a false -Warray-bounds).
std::string environment_entry(std::string_view name, std::string_view value) {
  std::string entry;
  entry.reserve(name.size() + 1 + value.size());
  entry.append(name).append(1, '=').append(value);
  return entry;
}

}  // namespace

base::Result<pid_t> restart_after_exit(const std::filesystem::path& executable,
                                       const std::vector<std::string>& arguments) {
  const pid_t self = ::getpid();
  // Opened before the fork, while this process surely exists, so the helper inherits a descriptor
  // tied to this very process.
  UniqueFd self_fd(static_cast<int>(::syscall(SYS_pidfd_open, self, 0)));
  if (!self_fd) return base::Error::from_errno(errno).context("open a pidfd of this process");

  CStrings argv;
  // By convention the first argument is the program itself; the caller's arguments follow it.
  argv.texts.push_back(executable.string());
  argv.texts.insert(argv.texts.end(), arguments.begin(), arguments.end());
  CStrings program_env;
  for (char** entry = environ; *entry; ++entry) {
    // Left out so that a variable inherited from an earlier restart neither reaches the program
    // nor appears twice for the helper.
    if (!is_restart_variable(*entry)) program_env.texts.emplace_back(*entry);
  }
  CStrings helper_env;
  helper_env.texts = program_env.texts;
  helper_env.texts.push_back(environment_entry(kRestartPidVariable, std::to_string(self)));
  helper_env.texts.push_back(environment_entry(kRestartExecutableVariable, executable.string()));
  helper_env.texts.push_back(environment_entry(kRestartArgumentsVariable, quote_restart_arguments(arguments)));
  char** program_argv = argv.finish();
  char** program_envp = program_env.finish();
  char** helper_envp = helper_env.finish();
  const std::string path = executable.string();

  const pid_t helper = ::fork();
  if (helper < 0) return base::Error::from_errno(errno).context("fork the restart helper");
  if (helper == 0) {
    environ = helper_envp;
    ::setsid();
    pollfd ended{self_fd.get(), POLLIN, 0};
    // A pidfd turns readable when its process ends, and -1 means no time limit. A signal only
    // interrupts the wait, hence the loop. This must come before close_range, which closes the
    // pidfd too.
    while (::poll(&ended, 1, -1) < 0 && errno == EINTR) {
    }
    ::syscall(SYS_close_range, 3u, ~0u, 0u);
    // As spawn_program starts its children: no signal blocked, broken pipes not ignored.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGPIPE, SIG_DFL);
    ::execve(path.c_str(), program_argv, program_envp);
    ::_exit(127);
  }
  // Reached in the parent only, at once: the id tells that the fork worked, not that the program
  // has started.
  return helper;
}

}  // namespace host::shell
