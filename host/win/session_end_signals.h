#pragma once

// The signals that end a session: SIGTERM (the session's end, `kill`) and SIGINT (Ctrl+C).
// Header only and on the C library alone, for the program's first stage, which holds them
// before anything else is loaded.

#include <csignal>

namespace host::win {

inline sigset_t session_end_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  return set;
}

}  // namespace host::win
