#pragma once

#include <cstdint>
#include <string>

namespace kivora::update {

enum class UpdateStatusKind : uint8_t {
  NotInstalled = 0,  // no updater: the program does not run from an installation
  Idle = 1,          // no check yet
  Checking = 2,
  Downloading = 3,  // message: the version; percent: the last published progress
  UpToDate = 4,
  Ready = 5,  // message: the version; percent 100
  Failed = 6,
};

// What the About page shows of the updates.
struct UpdateStatus {
  std::string message;
  uint32_t percent = 0;
  UpdateStatusKind kind = UpdateStatusKind::NotInstalled;

  friend bool operator==(const UpdateStatus&, const UpdateStatus&) = default;
};

}  // namespace kivora::update
