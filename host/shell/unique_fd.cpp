/*
 * Closes and hands over a file descriptor; a moved-from object holds -1, which is never closed.
 */
#include "host/shell/unique_fd.h"

#include <unistd.h>

namespace host::shell {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace host::shell
