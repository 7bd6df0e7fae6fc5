#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>

#include "base/result.h"
#include "host/shell/unique_fd.h"

namespace host::shell {

// This user's private folder for the run-time files of `app`: "$XDG_RUNTIME_DIR/<app>", or
// "/tmp/<app>-<uid>" when XDG_RUNTIME_DIR is not set. Created with mode 0700 when missing;
// an existing one must be a real folder (no link) owned by this user and closed to others.
base::Result<std::filesystem::path> runtime_folder(std::string_view app);

// Makes one process the only running instance: an exclusive flock on "instance.lock" in
// the runtime folder, held until the object is dropped or the process ends.
class InstanceLock {
 public:
  // Takes the lock; nothing when another process holds it.
  static base::Result<std::optional<InstanceLock>> acquire(const std::filesystem::path& folder);

 private:
  explicit InstanceLock(UniqueFd fd) : fd_(std::move(fd)) {}
  UniqueFd fd_;
};

// The running instance's activation signal: a Unix datagram socket "activate.sock" beside
// the lock. Only the lock's holder creates it.
class ActivationEvent {
 public:
  static base::Result<ActivationEvent> create(const std::filesystem::path& folder);

  // Blocks until a process of this user signals. Signals that arrived meanwhile count as
  // one; signals from other users are ignored.
  void wait();
  // As wait, but gives up after `timeout`; true when signalled.
  bool wait_for(std::chrono::milliseconds timeout);

 private:
  explicit ActivationEvent(UniqueFd socket) : socket_(std::move(socket)) {}
  bool wait_until(std::optional<std::chrono::steady_clock::time_point> deadline);
  UniqueFd socket_;
};

// Signals the activation event in the folder; fails when no instance has created one.
base::Result<void> signal_activation(const std::filesystem::path& folder);

}  // namespace host::shell
