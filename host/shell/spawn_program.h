#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "base/result.h"

namespace host::shell {

struct SpawnOptions {
  bool search_path = false;  // find a bare program name on PATH
  bool new_session = false;  // outlive this process and the session that started it
};

// Starts `program` with `arguments` directly (never through a shell) and does not wait for it.
// The child starts with no signal blocked: this process holds its session-end signals for its
// own loop from the first line of main, and a child that inherited that mask would ignore the
// SIGTERM that asks it to end.
base::Result<pid_t> spawn_program(const std::string& program, const std::vector<std::string>& arguments,
                                  SpawnOptions options = {});

}  // namespace host::shell
