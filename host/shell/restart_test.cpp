#include "host/shell/restart.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/testing/temp_dir.h"
#include "host/shell/testing/eventually.h"

namespace host::shell {
namespace {

using base::testing::read_file;
using base::testing::TempDir;
using base::testing::write_file;

TEST(HostShellRestartTest, QuotesArgumentsAsOneCommandLine) {
  struct Case {
    std::vector<std::string> arguments;
    std::string line;
  };
  const Case cases[] = {
      {{}, ""},
      {{""}, "\"\""},
      {{"a b", "say \"hi\""}, "\"a b\" \"say \\\"hi\\\"\""},
      {{"C:\\dir\\"}, "\"C:\\dir\\\\\""},
      {{"two\\\\\"q"}, "\"two\\\\\\\\\\\"q\""},
      {{"plain\\path"}, "\"plain\\path\""},
  };
  for (const Case& c : cases) EXPECT_EQ(quote_restart_arguments(c.arguments), c.line) << c.line;
}

// A program that records, once started, its arguments, whether the process it replaces
// still existed, and the restart variables it was left.
TEST(HostShellRestartTest, StartsTheProgramAgainOnceThisProcessHasEnded) {
  TempDir dir;
  const std::filesystem::path record = dir / "record";
  const std::filesystem::path program = dir / "program";
  write_file(
      program,
      "#!/bin/sh\n"
      "old=$(cat \"" +
          (dir / "old").string() +
          "\")\n"
          // An ended process the test has not reaped yet still answers kill -0: it is gone
          // once its state is Z (zombie) or it has no entry at all.
          "state=$(sed -n 's/^State:\\t\\(.\\).*/\\1/p' /proc/\"$old\"/status 2>/dev/null)\n"
          "{ printf '%s\\n' \"$#\" \"$@\"; [ -n \"$state\" ] && [ \"$state\" != Z ] && echo old-alive || echo old-gone;"
          " env | grep VESK_RESTART || echo no-variables; } > \"" +
          record.string() +
          ".tmp\"\n"
          "mv \"" +
          record.string() + ".tmp\" \"" + record.string() + "\"\n");
  ::chmod(program.c_str(), 0755);
  ::setenv(kRestartPidVariable, "1", 1);
  const pid_t old = ::fork();
  ASSERT_GE(old, 0);
  if (old == 0) {
    write_file(dir / "old", std::to_string(::getpid()));
    base::Result<pid_t> helper = restart_after_exit(program, {"a b", "--autostart"});
    if (!helper.ok()) ::_exit(3);
    // Lingers until the helper waits in poll for this process to end. A helper that did not
    // wait would start the program while this process still exists, which the program
    // records (and which ends the lingering too).
    const std::filesystem::path syscall = "/proc/" + std::to_string(*helper) + "/syscall";
    testing::eventually([&] {
      if (std::filesystem::exists(record)) return true;
      const std::string call = read_file(syscall);
      return call.starts_with("7 ") || call.starts_with("271 ");  // poll, ppoll
    });
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(old, &status, 0), old);
  ::unsetenv(kRestartPidVariable);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  testing::eventually([&] { return std::filesystem::exists(record); });
  EXPECT_EQ(read_file(record), "2\na b\n--autostart\nold-gone\nno-variables\n");
}

}  // namespace
}  // namespace host::shell
