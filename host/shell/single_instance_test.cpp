#include "host/shell/single_instance.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include <gtest/gtest.h>

#include "base/testing/temp_dir.h"
#include "host/shell/testing/scoped_env.h"

namespace host::shell {
namespace {

using namespace std::chrono_literals;
using base::testing::TempDir;
using testing::ScopedEnv;

TEST(RuntimeFolderTest, IsAPrivateFolderInTheRuntimeDirectory) {
  TempDir runtime;
  ScopedEnv variable("XDG_RUNTIME_DIR", runtime.path().string());
  auto folder = runtime_folder("kivora");
  ASSERT_TRUE(folder.ok()) << folder.error().to_string();
  EXPECT_EQ(*folder, runtime / "kivora");
  struct stat info {};
  ASSERT_EQ(::stat(folder->c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_TRUE(runtime_folder("kivora").ok()) << "an existing private folder is fine";
}

TEST(RuntimeFolderTest, RefusesAFolderOthersCouldReachOrReplace) {
  TempDir runtime;
  ScopedEnv variable("XDG_RUNTIME_DIR", runtime.path().string());

  std::filesystem::create_directory(runtime / "open");
  ::chmod((runtime / "open").c_str(), 0755);
  auto open = runtime_folder("open");
  ASSERT_FALSE(open.ok());
  EXPECT_EQ(open.error().to_string(), (runtime / "open").string() + ": open to other users");

  std::filesystem::create_directory(runtime / "target");
  ::chmod((runtime / "target").c_str(), 0700);
  std::filesystem::create_directory_symlink(runtime / "target", runtime / "link");
  auto link = runtime_folder("link");
  ASSERT_FALSE(link.ok());
  EXPECT_EQ(link.error().to_string(), (runtime / "link").string() + ": not a folder");

  ScopedEnv missing("XDG_RUNTIME_DIR", (runtime / "gone").string());
  auto gone = runtime_folder("kivora");
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(gone.error().outermost(), "create " + (runtime / "gone/kivora").string());

  if (::getuid() == 0) {
    std::filesystem::create_directory(runtime / "theirs");
    ::chmod((runtime / "theirs").c_str(), 0700);
    ASSERT_EQ(::chown((runtime / "theirs").c_str(), 65534, 65534), 0);
    ScopedEnv back("XDG_RUNTIME_DIR", runtime.path().string());
    auto theirs = runtime_folder("theirs");
    ASSERT_FALSE(theirs.ok());
    EXPECT_EQ(theirs.error().to_string(), (runtime / "theirs").string() + ": owned by another user");
  }
}

TEST(RuntimeFolderTest, WithoutARuntimeDirectoryUsesAPerUserFolderInTmp) {
  ScopedEnv variable("XDG_RUNTIME_DIR", std::nullopt);
  std::string app = "kivora-test-" + std::to_string(::getpid());
  auto folder = runtime_folder(app);
  ASSERT_TRUE(folder.ok()) << folder.error().to_string();
  EXPECT_EQ(*folder, std::filesystem::temp_directory_path() / (app + "-" + std::to_string(::getuid())));
  std::filesystem::remove_all(*folder);
}

TEST(InstanceLockTest, OnlyOneHolderAtATime) {
  TempDir folder;
  auto first = InstanceLock::acquire(folder.path());
  ASSERT_TRUE(first.ok()) << first.error().to_string();
  ASSERT_TRUE(first->has_value());
  auto second = InstanceLock::acquire(folder.path());
  ASSERT_TRUE(second.ok());
  EXPECT_FALSE(second->has_value());
  first->reset();
  auto third = InstanceLock::acquire(folder.path());
  ASSERT_TRUE(third.ok());
  EXPECT_TRUE(third->has_value());
}

TEST(ActivationEventTest, SignalsThatArriveTogetherCountAsOne) {
  TempDir folder;
  EXPECT_FALSE(signal_activation(folder.path()).ok()) << "no event yet";
  auto event = ActivationEvent::create(folder.path());
  ASSERT_TRUE(event.ok()) << event.error().to_string();
  EXPECT_FALSE(event->wait_for(20ms));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(signal_activation(folder.path()).ok());
  EXPECT_TRUE(event->wait_for(10s));
  EXPECT_FALSE(event->wait_for(20ms));
  ASSERT_TRUE(signal_activation(folder.path()).ok());
  event->wait();
}

TEST(ActivationEventTest, SignalsFromAnotherUserAreIgnored) {
  if (::getuid() != 0) GTEST_SKIP() << "sending as another user needs root";
  TempDir folder;
  auto event = ActivationEvent::create(folder.path());
  ASSERT_TRUE(event.ok()) << event.error().to_string();
  pid_t child = ::fork();
  if (child == 0) {
    // Reach the socket while allowed to, then send as somebody else.
    int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string path = (folder / "activate.sock").string();
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ::_exit(2);
    if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) ::_exit(3);
    char byte = 1;
    ::_exit(::send(fd, &byte, 1, 0) == 1 ? 0 : 4);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_FALSE(event->wait_for(100ms));
  ASSERT_TRUE(signal_activation(folder.path()).ok());
  EXPECT_TRUE(event->wait_for(10s));
}

}  // namespace
}  // namespace host::shell
