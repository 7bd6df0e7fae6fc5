/*
 * Tests the session store both with a keyring and without one. The keyring tests write through one
 * store and read through a newly made one, so that an answer cannot come from the first store's
 * memory. The last test points the bus address at a socket that does not exist and follows the
 * fallback through reading, writing and removing.
 */
#include "host/shell/session_store.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include <gtest/gtest.h>

#include "host/shell/testing/fresh_process.h"
#include "host/shell/testing/recording_logger.h"
#include "host/shell/testing/required_peer.h"

namespace host::shell {
namespace {

// Entries of their own, since tests running at the same time share one keyring.
std::string unique_entry() {
  // Counts up within the process; together with the process id it gives, for process 42,
  // "kivora/session-test-42-0" and then "-1".
  static std::atomic<int> next{0};
  return "kivora/session-test-" + std::to_string(::getpid()) + "-" + std::to_string(next++);
}

class SecretServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KIVORA_REQUIRE_PEER(std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr, "the session bus");
  }
};

TEST_F(SecretServiceTest, TokenSurvivesInTheKeyringUntilRemoved) {
  std::string entry = unique_entry();
  auto store = secret_service_session_store(entry);
  EXPECT_EQ(store->read(), std::nullopt);
  ASSERT_TRUE(store->write("first-token").ok());
  // The second write must replace the first, so only this token may be read back.
  ASSERT_TRUE(store->write("session-token-2").ok());
  // A new store knows nothing in memory: the token comes from the keyring.
  EXPECT_EQ(secret_service_session_store(entry)->read(), "session-token-2");
  EXPECT_EQ(secret_service_session_store(unique_entry())->read(), std::nullopt) << "entries are apart";

  // An empty token is a stored token.
  ASSERT_TRUE(store->write("").ok());
  // An empty text, not nullopt: callers can tell an empty token from a missing one.
  EXPECT_EQ(secret_service_session_store(entry)->read(), "");

  store->remove();
  EXPECT_EQ(secret_service_session_store(entry)->read(), std::nullopt);
  // Removing again finds nothing in the keyring; remove() reports no outcome, so this only has to
  // return.
  store->remove();
}

TEST_F(SecretServiceTest, BytesThatAreNotUtf8ReadAsNoToken) {
  std::string entry = unique_entry();
  auto store = secret_service_session_store(entry);
  // The bytes 0xff and 0xfe never occur in UTF-8. The write takes them all the same; it is the
  // read that turns them down.
  ASSERT_TRUE(store->write("\xff\xfe token").ok());
  EXPECT_EQ(secret_service_session_store(entry)->read(), std::nullopt);
  store->remove();
}

TEST(SessionStoreTest, WithoutASecretServiceTheTokenLivesForThisRunOnly) {
  // The changed bus address would hold for the whole process and disturb the keyring tests, hence
  // a process of its own. A failed check returns its description; the empty text at the end means
  // that all passed.
  testing::expect_in_fresh_process([]() -> std::string {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kivora-bus", 1);
    auto& logger = testing::RecordingLogger::installed();
    auto store = secret_service_session_store("kivora/session");
    // This read is the first to meet the dead bus. It switches the store to memory, where nothing
    // is kept yet.
    if (store->read() != std::nullopt) return "read a token from nowhere";
    if (!store->write("run-only-token").ok()) return "write failed";
    // Answered from memory by the same store object; a second store would not know this token.
    if (store->read() != "run-only-token") return "the token was not kept for the run";
    store->remove();
    if (store->read() != std::nullopt) return "the token was not removed";
    auto lines = logger.take_lines();
    // Five calls were made on the store, yet only the first read may warn, since the later ones no
    // longer try the keyring.
    if (lines.size() != 1) return "expected one warning, got " + std::to_string(lines.size());
    const std::string& line = lines[0];
    if (!line.starts_with("WARN host::shell: no Secret Service reachable (")) return "unexpected line: " + line;
    if (!line.ends_with("; a session for \"kivora/session\" lasts for this run only")) return "unexpected line: " + line;
    // The warning carries the cause and the entry name, but must not carry the token.
    if (line.find("run-only-token") != std::string::npos) return "the token was logged";
    return "";
  });
}

}  // namespace
}  // namespace host::shell
