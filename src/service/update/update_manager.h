#pragma once

// The installer and update framework as the program uses it: check the update feed, download
// an update with progress, apply it after the program has exited and start the new version,
// and tell which downloaded update still waits to be applied.

#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "src/service/update/progress_channel.h"

namespace kivora::update {

// An update the feed offers.
struct UpdateDescription {
  std::string version;
  std::string package_url;
  std::string sha256;  // of the package, as the feed states it

  friend bool operator==(const UpdateDescription&, const UpdateDescription&) = default;
};

class UpdateManager {
 public:
  virtual ~UpdateManager() = default;

  // The newest version the feed offers when it is newer than the installed one; none when
  // the feed offers nothing newer or nothing at all.
  virtual base::Result<std::optional<UpdateDescription>> check_for_updates() = 0;
  // Downloads, verifies and stages the update, sending percentages 0 to 100; the sender is
  // dropped when the call ends.
  virtual base::Result<void> download_updates(const UpdateDescription& update, ProgressSender progress) = 0;
  // Arranges that, once this process has exited, the staged update replaces the installed
  // program and (with `restart`) the new version starts with `arguments`.
  virtual base::Result<void> apply_updates_on_exit(const UpdateDescription& update, bool silent, bool restart,
                                                   std::vector<std::string> arguments) = 0;
  // The downloaded update that is newer than the installed program and not applied yet.
  virtual std::optional<UpdateDescription> pending_restart() = 0;
};

}  // namespace kivora::update
