// The whole road of an update: a verified package staged by the framework, the program asks
// for the apply and exits, its helper swaps the folders and starts the new version.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include "host/shell/testing/eventually.h"
#include "src/runtime/runtime.h"
#include "src/service/net/net_clients.h"
#include "src/service/update/folder_update_manager.h"
#include "src/service/update/installer_hook.h"
#include "src/service/update/update_test_support.h"
#include "tools/demo_service/demo_service.h"

namespace kivora::update {
namespace {

namespace fs = std::filesystem;

int run_and_wait(const fs::path& program, std::vector<std::string> arguments) {
  std::vector<std::string> texts = {program.string()};
  texts.insert(texts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), nullptr) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Apply, TheStagedUpdateReplacesTheProgramAfterItExitsAndStartsWithAutostart) {
  testing::InstallationFolder folder("0.1.10", UPDATE_PROBE);
  auto service = demo::DemoService::start().take();
  // The new version records how it was started.
  service->publish_release("0.2.0",
                           {{"kivora", "#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/../restarted.txt\"\n", 0755},
                            {"share/readme.txt", "0.2.0", 0644}});
  {
    auto runtime = rt::Runtime::create().take();
    FolderUpdateManager updater(folder.installation(), service->url() + "/client/win/", runtime->handle(),
                                net::HttpClient::create(net::download_client_profile()).take());
    auto [sender, receiver] = progress_channel();
    ASSERT_TRUE(updater.download_updates(**updater.check_for_updates(), std::move(sender)).ok());
  }

  ASSERT_EQ(run_and_wait(folder.program(), {"apply", "0.2.0"}), 0);
  const fs::path restarted = folder.root() / "restarted.txt";
  // The shell creates the file before it writes the line: wait for the line's end.
  EXPECT_TRUE(host::shell::testing::eventually([&] {
    return fs::exists(restarted) && base::testing::read_file(restarted).ends_with("\n");
  })) << "the new version was not started";
  EXPECT_EQ(base::testing::read_file(restarted), "--kivora-restarted 0.2.0 --autostart\n");
  EXPECT_EQ(find_installation(folder.program())->version, "0.2.0");
  EXPECT_EQ(base::testing::read_file(folder.root() / "app" / "share" / "readme.txt"), "0.2.0");
  EXPECT_FALSE(fs::exists(folder.root() / "app.old"));
  EXPECT_FALSE(fs::exists(folder.root() / "updates" / "0.2.0"));
}

TEST(Apply, WithoutAStagedUpdateNothingIsStartedAndTheProgramStays) {
  testing::InstallationFolder folder("0.1.10");
  auto swapped = apply_staged_update(folder.installation(), "0.2.0");
  ASSERT_FALSE(swapped.ok());
  EXPECT_EQ(swapped.error().to_string(), "update 0.2.0 is not staged");
  EXPECT_TRUE(fs::exists(folder.program()));
  EXPECT_EQ(folder.installation().version, "0.1.10");
}

}  // namespace
}  // namespace kivora::update
