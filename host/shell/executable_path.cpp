/*
 * Asks Linux for the running program's file through the /proc/self/exe link, and passes a failed
 * read on as an error.
 */
#include "host/shell/executable_path.h"

#include <system_error>

namespace host::shell {

base::Result<std::filesystem::path> executable_path() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return base::Error::from_errno(error.value()).context("executable path");
  return path;
}

}  // namespace host::shell
