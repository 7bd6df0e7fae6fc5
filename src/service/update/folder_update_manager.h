#pragma once

// The update framework of an installation folder (installation.h). The update feed is
// "{feed}releases.json": {"versions": [{"version", "url", "sha256"}, ...]}. A package is
// fetched, its SHA-256 checked against the feed's, and only then unpacked into
// updates/{version}; the feed and the packages must come over https, or http on the
// loopback. The update is applied by the installed program itself, started as a helper that
// waits for this process to exit (installer_hook.h).

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "src/service/net/http_client.h"
#include "src/runtime/task.h"
#include "src/service/update/installation.h"
#include "src/service/update/update_manager.h"

namespace kivora::update {

class FolderUpdateManager final : public UpdateManager {
 public:
  // `runtime` carries the downloads; the calls block the calling thread, which must not be
  // one of the run time's workers.
  FolderUpdateManager(Installation installation, std::string feed_url, rt::Handle runtime,
                      std::shared_ptr<net::HttpClient> client);

  base::Result<std::optional<UpdateDescription>> check_for_updates() override;
  base::Result<void> download_updates(const UpdateDescription& update, ProgressSender progress) override;
  base::Result<void> apply_updates_on_exit(const UpdateDescription& update, bool silent, bool restart,
                                           std::vector<std::string> arguments) override;
  std::optional<UpdateDescription> pending_restart() override;

  const Installation& installation() const { return installation_; }

 private:
  // Blocks for the whole body; the progress sender, when given, hears how much has arrived.
  base::Result<std::string> fetch(const std::string& url, const ProgressSender* progress = nullptr);
  base::Result<void> stage(const UpdateDescription& update, std::string_view package);

  const Installation installation_;
  const std::string feed_url_;
  rt::Handle runtime_;
  std::shared_ptr<net::HttpClient> client_;
};

// The framework for the program `executable`, with the feed at `feed_url`; fails when the
// program is not installed.
base::Result<std::unique_ptr<UpdateManager>> create_update_manager(std::string_view feed_url,
                                                                   const std::filesystem::path& executable,
                                                                   rt::Handle runtime);

}  // namespace kivora::update
