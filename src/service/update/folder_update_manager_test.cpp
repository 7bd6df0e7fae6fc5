#include "src/service/update/folder_update_manager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "host/shell/testing/recording_logger.h"
#include "src/runtime/runtime.h"
#include "src/service/net/net_clients.h"
#include "src/service/update/update_shared.h"
#include "src/service/update/update_test_support.h"
#include "tools/demo_service/demo_service.h"

namespace kivora::update {
namespace {

namespace fs = std::filesystem;

std::vector<demo::PackageFile> program_files(std::string marker = "new") {
  return {{"kivora", "#!/bin/sh\n# " + marker + "\n", 0755}, {"share/readme.txt", marker, 0644}};
}

class FolderUpdateManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    service_ = demo::DemoService::start().take();
    runtime_ = rt::Runtime::create().take();
  }
  void TearDown() override { runtime_->shutdown(); }

  FolderUpdateManager manager(std::string feed = {}) {
    if (feed.empty()) feed = service_->url() + "/client/win/";
    return FolderUpdateManager(folder_.installation(), feed, runtime_->handle(),
                               net::HttpClient::create(net::download_client_profile()).take());
  }

  // Downloads with the progress it reports.
  base::Result<void> download(FolderUpdateManager& updater, const UpdateDescription& update,
                              std::vector<uint32_t>* progress = nullptr) {
    auto [sender, receiver] = progress_channel();
    auto done = updater.download_updates(update, std::move(sender));
    while (auto value = receiver.recv()) {
      if (progress) progress->push_back(*value);
    }
    return done;
  }

  testing::InstallationFolder folder_{"0.1.10"};
  std::unique_ptr<demo::DemoService> service_;
  std::unique_ptr<rt::Runtime> runtime_;
};

TEST_F(FolderUpdateManagerTest, OffersOnlyAVersionNewerThanTheInstalledOne) {
  FolderUpdateManager updater = manager();
  auto empty = updater.check_for_updates();
  ASSERT_TRUE(empty.ok()) << empty.error().to_string();
  EXPECT_FALSE(empty->has_value());

  service_->publish_release("0.1.9", program_files());
  service_->publish_release("0.1.10", program_files());
  EXPECT_FALSE(updater.check_for_updates()->has_value());

  service_->publish_release("0.2.0", program_files());
  service_->publish_release("0.1.11", program_files());
  auto found = updater.check_for_updates();
  ASSERT_TRUE(found.ok() && found->has_value());
  EXPECT_EQ((*found)->version, "0.2.0");
  EXPECT_EQ((*found)->package_url, service_->url() + "/client/win/packages/kivora-0.2.0.tar");
  EXPECT_EQ((*found)->sha256.size(), 64u);
  auto asked = service_->requests_to("/client/win/releases.json");
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked[0].method, "GET");
  EXPECT_EQ(asked[0].header("user-agent"), "kivora-windows/0.1.10");
}

TEST_F(FolderUpdateManagerTest, AVerifiedPackageIsStagedAndPending) {
  std::vector<demo::PackageFile> files = program_files();
  files.push_back({"share/big.bin", std::string(1 << 20, 'b'), 0644});
  service_->publish_release("0.2.0", files);
  FolderUpdateManager updater = manager();
  const UpdateDescription update = **updater.check_for_updates();
  std::vector<uint32_t> progress;
  auto done = download(updater, update, &progress);
  ASSERT_TRUE(done.ok()) << done.error().to_string();
  ASSERT_GT(progress.size(), 3u);  // a megabyte arrives in pieces
  EXPECT_EQ(progress.front(), 0u);
  EXPECT_EQ(progress.back(), 100u);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));

  const fs::path staged = folder_.root() / "updates" / "0.2.0";
  EXPECT_EQ(base::testing::read_file(staged / "share" / "readme.txt"), "new");
  struct stat info {};
  ASSERT_EQ(stat((staged / "kivora").c_str(), &info), 0);
  EXPECT_NE(info.st_mode & 0100, 0u);
  EXPECT_EQ(updater.pending_restart(), (UpdateDescription{"0.2.0", "", ""}));
}

TEST_F(FolderUpdateManagerTest, APackageThatDoesNotMatchItsDigestIsRefused) {
  service_->publish_release("0.2.0", program_files());
  service_->corrupt_release("0.2.0");
  FolderUpdateManager updater = manager();
  const UpdateDescription update = **updater.check_for_updates();
  auto refused = download(updater, update);
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().to_string().find("package 0.2.0: its SHA-256"), std::string::npos);
  EXPECT_FALSE(fs::exists(folder_.root() / "updates" / "0.2.0"));
  EXPECT_FALSE(updater.pending_restart().has_value());
}

TEST_F(FolderUpdateManagerTest, APackageWithoutTheProgramIsRefused) {
  service_->publish_release("0.2.0", {{"readme.txt", "no program", 0644}});
  FolderUpdateManager updater = manager();
  auto refused = download(updater, **updater.check_for_updates());
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().to_string(), "package 0.2.0: no program \"kivora\" in it");
  EXPECT_FALSE(updater.pending_restart().has_value());
}

TEST_F(FolderUpdateManagerTest, FeedsAndPackagesComeOverHttpsOrFromTheLoopback) {
  FolderUpdateManager remote = manager("http://updates.example/client/win/");
  auto refused = remote.check_for_updates();
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().to_string(),
            "update feed http://updates.example/client/win/releases.json: not https, nor http on the loopback");
  FolderUpdateManager updater = manager();
  auto package = download(updater, {"0.2.0", "http://updates.example/kivora.tar", std::string(64, '0')});
  ASSERT_FALSE(package.ok());
  EXPECT_EQ(package.error().to_string(),
            "package http://updates.example/kivora.tar: not https, nor http on the loopback");
}

TEST_F(FolderUpdateManagerTest, FromTheBuildTreeUpdatesAreOff) {
  auto& logger = host::shell::testing::RecordingLogger::installed();
  logger.take_lines();
  auto shared = init(service_->url(), runtime_->handle());
  EXPECT_FALSE(shared->updater);
  EXPECT_EQ(update_status(*shared).kind, UpdateStatusKind::NotInstalled);
  auto lines = logger.take_lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("INFO kivora::update: updates off, not installed: ")) << lines[0];

  auto installed = init(service_->url(), runtime_->handle(), folder_.program());
  ASSERT_TRUE(installed->updater);
  EXPECT_EQ(update_status(*installed).kind, UpdateStatusKind::Idle);
}

TEST_F(FolderUpdateManagerTest, AnUpdateStillPendingAfterARestartIsTheFailedOne) {
  service_->publish_release("0.2.0", program_files());
  FolderUpdateManager updater = manager();
  ASSERT_TRUE(download(updater, **updater.check_for_updates()).ok());
  auto& logger = host::shell::testing::RecordingLogger::installed();
  logger.take_lines();
  auto shared = init_with(std::make_shared<FolderUpdateManager>(manager()), true);
  EXPECT_EQ(shared->failed_version, "0.2.0");
  EXPECT_EQ(logger.take_lines(), std::vector<std::string>{"ERROR kivora::update: update 0.2.0 did not apply"});
  EXPECT_FALSE(init_with(std::make_shared<FolderUpdateManager>(manager()), false)->failed_version);
}

}  // namespace
}  // namespace kivora::update
