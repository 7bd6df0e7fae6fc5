#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/result.h"

// zenity, the desktop's dialogs as a program of their own: nothing of the dialog's toolkit
// lives in this process.
namespace host::shell {

struct ZenityRun {
  std::string output;  // what it wrote to its standard output
  int status = 0;      // as waitpid reports it
  bool ended_by_us = false;
};

// Starts zenity with the arguments (the first names the program) and waits for its end.
// `cancelled` is asked every 100 ms; once it says so zenity is sent SIGTERM.
base::Result<ZenityRun> run_zenity(std::vector<std::string> arguments, const std::function<bool()>& cancelled);

}  // namespace host::shell
