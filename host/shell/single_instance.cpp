#include "host/shell/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace host::shell {

namespace {

constexpr const char* kLockName = "instance.lock";
constexpr const char* kSocketName = "activate.sock";

// Creates the folder with mode 0700, or checks that the existing one is as private.
base::Result<void> ensure_private_folder(const std::filesystem::path& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return base::Error::from_errno(errno).context("create " + folder.string());
  }
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) return base::Error::from_errno(errno).context(folder.string());
  if (!S_ISDIR(info.st_mode)) return base::Error("not a folder").context(folder.string());
  if (info.st_uid != ::getuid()) return base::Error("owned by another user").context(folder.string());
  if ((info.st_mode & 0777) != 0700) return base::Error("open to other users").context(folder.string());
  return {};
}

base::Result<sockaddr_un> socket_address(const std::filesystem::path& folder) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string path = (folder / kSocketName).string();
  if (path.size() >= sizeof address.sun_path) return base::Error("socket path too long: " + path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

}  // namespace

base::Result<std::filesystem::path> runtime_folder(std::string_view app) {
  std::filesystem::path folder;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && *runtime != '\0') {
    folder = std::filesystem::path(runtime) / app;
  } else {
    folder = std::filesystem::temp_directory_path() / (std::string(app) + "-" + std::to_string(::getuid()));
  }
  TRY(ensure_private_folder(folder));
  return folder;
}

base::Result<std::optional<InstanceLock>> InstanceLock::acquire(const std::filesystem::path& folder) {
  std::filesystem::path path = folder / kLockName;
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd) return base::Error::from_errno(errno).context("open " + path.string());
  while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return std::optional<InstanceLock>();
    if (errno != EINTR) return base::Error::from_errno(errno).context("lock " + path.string());
  }
  return std::optional<InstanceLock>(InstanceLock(std::move(fd)));
}

base::Result<ActivationEvent> ActivationEvent::create(const std::filesystem::path& folder) {
  sockaddr_un address = TRY(socket_address(folder));
  UniqueFd socket(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!socket) return base::Error::from_errno(errno).context("create activation socket");
  // The kernel then attaches each sender's real credentials to its datagram.
  int on = 1;
  if (::setsockopt(socket.get(), SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0) {
    return base::Error::from_errno(errno).context("create activation socket");
  }
  // Only the lock's holder gets here, so a socket file left behind is stale.
  ::unlink(address.sun_path);
  if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return base::Error::from_errno(errno).context(std::string("bind ") + address.sun_path);
  }
  return ActivationEvent(std::move(socket));
}

void ActivationEvent::wait() { wait_until(std::nullopt); }

bool ActivationEvent::wait_for(std::chrono::milliseconds timeout) {
  return wait_until(std::chrono::steady_clock::now() + timeout);
}

bool ActivationEvent::wait_until(std::optional<std::chrono::steady_clock::time_point> deadline) {
  bool signalled = false;
  for (;;) {
    int timeout_ms = -1;
    if (deadline) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
      timeout_ms = static_cast<int>(std::max<int64_t>(0, left.count()));
    }
    // Once signalled, only the datagrams already queued are taken.
    if (signalled) timeout_ms = 0;
    pollfd ready{socket_.get(), POLLIN, 0};
    int polled = ::poll(&ready, 1, timeout_ms);
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0 || (ready.revents & POLLNVAL) != 0) return signalled;

    char byte = 0;
    iovec data{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    if (::recvmsg(socket_.get(), &message, MSG_DONTWAIT) < 0) continue;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr; header = CMSG_NXTHDR(&message, header)) {
      if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_CREDENTIALS) continue;
      ucred sender{};
      std::memcpy(&sender, CMSG_DATA(header), sizeof sender);
      if (sender.uid == ::getuid()) signalled = true;
    }
  }
}

base::Result<void> signal_activation(const std::filesystem::path& folder) {
  sockaddr_un address = TRY(socket_address(folder));
  UniqueFd socket(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!socket) return base::Error::from_errno(errno).context("signal activation");
  char byte = 1;
  if (::sendto(socket.get(), &byte, 1, 0, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 1) {
    return base::Error::from_errno(errno).context("signal activation");
  }
  return {};
}

}  // namespace host::shell
