/*
 * Runs the secret functions against the real keyring on the session bus: a round trip, a
 * replacement and a deletion of nothing. Each test takes a fresh target, and those that store
 * something delete it again at the end.
 */
#include "host/shell/secret_service.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include <gtest/gtest.h>

#include "host/shell/testing/required_peer.h"

namespace host::shell {
namespace {

class SecretServiceItemsTest : public ::testing::Test {
 protected:
  void SetUp() override { KIVORA_REQUIRE_PEER(std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr, "the session bus"); }

  // Targets of their own, since tests running at the same time share one keyring.
  static std::string unique_target() {
    // The process id separates test processes running side by side, the counter the tests within
    // one process.
    static std::atomic<int> next{0};
    return "vesk:url=https://secret-test.example/" + std::to_string(::getpid()) + "/" + std::to_string(next++);
  }
};

TEST_F(SecretServiceItemsTest, StoredSecretReadsBackWithItsUserUntilDeleted) {
  std::string target = unique_target();
  // The explicit length of 10 is needed because the first byte is zero: built from the literal
  // alone, the string would be empty. The 0xff byte also makes it invalid as UTF-8.
  const std::string secret("\x00\xff token\r\n", 10);
  ASSERT_TRUE(store_secret(target, "ada", secret).ok());
  base::Result<std::optional<StoredSecret>> found = lookup_secret(target);
  ASSERT_TRUE(found.ok()) << found.error().to_string();
  EXPECT_EQ(*found, (StoredSecret{"ada", secret}));

  ASSERT_TRUE(delete_secret(target).ok());
  found = lookup_secret(target);
  ASSERT_TRUE(found.ok());
  EXPECT_EQ(*found, std::nullopt);
}

TEST_F(SecretServiceItemsTest, StoringAgainReplacesTheItemEvenUnderAnotherUser) {
  std::string target = unique_target();
  ASSERT_TRUE(store_secret(target, "first", "one").ok());
  // Changes the user and empties the secret at once. An empty secret still counts as stored, so
  // the lookup must answer an item, not nothing.
  ASSERT_TRUE(store_secret(target, "second", "").ok());
  base::Result<std::optional<StoredSecret>> found = lookup_secret(target);
  ASSERT_TRUE(found.ok());
  EXPECT_EQ(*found, (StoredSecret{"second", ""}));
  ASSERT_TRUE(delete_secret(target).ok());
  EXPECT_EQ(*lookup_secret(target), std::nullopt) << "no older item was left behind";
}

TEST_F(SecretServiceItemsTest, DeletingWhatWasNeverStoredIsNotFound) {
  std::string target = unique_target();
  base::Result<void> deleted = delete_secret(target);
  ASSERT_FALSE(deleted.ok());
  // The kind is what store_secret relies on to pass over a missing item.
  EXPECT_NE(deleted.error().kind<SecretNotFound>(), nullptr);
  EXPECT_EQ(deleted.error().to_string(), "no secret is stored for " + target);
}

}  // namespace
}  // namespace host::shell
