#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"

namespace host::shell {

// The variables the restart helper is handed, and the new instance is started without.
inline constexpr const char* kRestartPidVariable = "VESK_RESTART_PID";
inline constexpr const char* kRestartExecutableVariable = "VESK_RESTART_EXECUTABLE";
inline constexpr const char* kRestartArgumentsVariable = "VESK_RESTART_ARGUMENTS";

// The arguments as one command line: each in double quotes, separated by single spaces;
// inside, a run of backslashes before a quote is doubled and the quote escaped, and a run at
// the end is doubled. No arguments give an empty text.
std::string quote_restart_arguments(const std::vector<std::string>& arguments);

// Starts `executable` with `arguments` again once this process has ended. A helper is forked
// now into a session of its own, with the three restart variables in its environment; it
// waits for this process to end through a pidfd (which a recycled process id cannot
// deceive), closes every descriptor it inherited but the standard three, and executes the
// program in this process's environment less the restart variables. Answers the helper's id.
base::Result<pid_t> restart_after_exit(const std::filesystem::path& executable,
                                       const std::vector<std::string>& arguments);

}  // namespace host::shell
