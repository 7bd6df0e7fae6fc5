/*
 * Runs DesktopNotifications against a recording server on a private session bus, and once against
 * a real server program. The tests compare the arguments the server received, or the actions the
 * callback reported, with what was sent. The bus comes up before the notifications object is used,
 * because that object connects at its first call and finds the bus through the environment.
 */
#include "host/shell/desktop_notifications.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "host/shell/dbus_bus.h"
#include "host/shell/testing/desktop_peers.h"
#include "host/shell/testing/eventually.h"
#include "host/shell/testing/piped_child.h"
#include "host/shell/testing/required_peer.h"

namespace host::shell {
namespace {

using testing::PrivateSessionBus;
using testing::RecordingNotificationServer;

// The chosen actions as the server's thread reported them.
class Chosen {
 public:
  // The lambda holds a pointer to this object, so a Chosen has to outlive the DesktopNotifications
  // it is given to.
  ActionInvoked callback() {
    return [this](uint32_t id, const std::string& key) {
      std::lock_guard lock(mutex_);
      chosen_.emplace_back(id, key);
    };
  }
  std::vector<std::pair<uint32_t, std::string>> get() {
    // The callback writes on the notifications' own thread while the test polls from another, so
    // both sides lock, and the caller gets a copy.
    std::lock_guard lock(mutex_);
    return chosen_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::pair<uint32_t, std::string>> chosen_;
};

DesktopNotification sample() {
  DesktopNotification notification;
  notification.app_name = "kivora";
  notification.desktop_entry = "kivora";
  // Markup characters in both the summary and the body show which of them gets escaped.
  notification.summary = "New <wallpaper> & more";
  notification.body = "Fish & <b>chips</b> \"now\"";
  notification.actions = {{"default", ""}, {"open", "Open"}};
  return notification;
}

TEST(HostShellDesktopNotificationsTest, ShowsSilentlyWithActionsAndTheProgramsEntry) {
  PrivateSessionBus bus;
  RecordingNotificationServer server(bus.address());
  ASSERT_TRUE(server.ready());
  DesktopNotifications notifications([](uint32_t, const std::string&) {});
  base::Result<uint32_t> id = notifications.notify(sample());
  ASSERT_TRUE(id.ok()) << id.error().to_string();
  std::vector<RecordingNotificationServer::Shown> shown = server.shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].id, *id);
  EXPECT_EQ(shown[0].app_name, "kivora");
  EXPECT_EQ(shown[0].desktop_entry, "kivora");
  EXPECT_EQ(shown[0].replaces_id, 0u);
  EXPECT_TRUE(shown[0].suppress_sound);
  EXPECT_EQ(shown[0].summary, "New <wallpaper> & more") << "the summary is plain text to every server";
  // Two pairs arrive as four strings, with the empty label of the default action kept.
  EXPECT_EQ(shown[0].actions, (std::vector<std::string>{"default", "", "open", "Open"}));
}

TEST(HostShellDesktopNotificationsTest, EscapesTheBodyOnlyForServersThatReadMarkup) {
  struct Case {
    std::vector<std::string> capabilities;
    std::string body;
  };
  // The first server lists body-markup and must receive escaped text; the second lacks it and must
  // receive the body as written.
  for (const Case& c : {Case{{"actions", "body-markup"}, "Fish &amp; &lt;b&gt;chips&lt;/b&gt; &quot;now&quot;"},
                        Case{{"actions"}, "Fish & <b>chips</b> \"now\""}}) {
    PrivateSessionBus bus;
    RecordingNotificationServer server(bus.address(), c.capabilities);
    ASSERT_TRUE(server.ready());
    DesktopNotifications notifications([](uint32_t, const std::string&) {});
    ASSERT_TRUE(notifications.notify(sample()).ok());
    ASSERT_EQ(server.shown().size(), 1u);
    EXPECT_EQ(server.shown()[0].body, c.body) << c.capabilities.size() << " capabilities";
  }
}

TEST(HostShellDesktopNotificationsTest, ReplacesClosesAndReportsTheServersChoicesOnly) {
  PrivateSessionBus bus;
  RecordingNotificationServer server(bus.address());
  ASSERT_TRUE(server.ready());
  Chosen chosen;
  DesktopNotifications notifications(chosen.callback());
  uint32_t id = *notifications.notify(sample());
  DesktopNotification again = sample();
  again.replaces_id = id;
  ASSERT_EQ(*notifications.notify(again), id);
  EXPECT_EQ(server.shown()[1].replaces_id, id);

  // Someone else on the bus sending the server's signal is not the server.
  GDBusConnection* other = *connect_to_bus(MessageBus::session);
  // The sender has a connection of its own that does not own the server's name, though path,
  // interface and signal name all match.
  g_dbus_connection_emit_signal(other, nullptr, "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                                "ActionInvoked", g_variant_new("(us)", id, "forged"), nullptr);
  // Pushes the forged signal out before the real one is requested.
  g_dbus_connection_flush_sync(other, nullptr, nullptr);
  server.invoke_action(id, "open");
  testing::eventually([&] { return !chosen.get().empty(); });
  // Comparing the whole list shows that open was reported once and forged not at all.
  EXPECT_EQ(chosen.get(), (std::vector<std::pair<uint32_t, std::string>>{{id, "open"}}));
  g_dbus_connection_close_sync(other, nullptr, nullptr);
  g_object_unref(other);

  ASSERT_TRUE(notifications.close(id).ok());
  EXPECT_EQ(server.closed(), std::vector<uint32_t>{id});
}

TEST(HostShellDesktopNotificationsTest, FailsWithoutAServerAndConnectsLater) {
  PrivateSessionBus bus;
  DesktopNotifications notifications([](uint32_t, const std::string&) {});
  // The bus is up but nobody owns the server's name, so the Notify call itself fails.
  EXPECT_FALSE(notifications.notify(sample()).ok());
  RecordingNotificationServer server(bus.address());
  ASSERT_TRUE(server.ready());
  EXPECT_TRUE(notifications.notify(sample()).ok());
}

TEST(HostShellDesktopNotificationsTest, ARealServerShowsReplacesAndCloses) {
  KIVORA_REQUIRE_PEER(access("/usr/bin/dunst", X_OK) == 0, "dunst");
  KIVORA_REQUIRE_PEER(std::getenv("DISPLAY") != nullptr, "Xvfb");
  PrivateSessionBus bus;
  testing::PipedChild dunst("/usr/bin/dunst", {"-config", "/dev/null"});
  GDBusConnection* connection = *connect_to_bus(MessageBus::session);
  // The child claims its name some time after it starts, and a notification sent earlier could
  // fail.
  testing::eventually([&] { return bus_name_has_owner(connection, "org.freedesktop.Notifications"); });
  g_dbus_connection_close_sync(connection, nullptr, nullptr);
  g_object_unref(connection);
  DesktopNotifications notifications([](uint32_t, const std::string&) {});
  base::Result<uint32_t> id = notifications.notify(sample());
  ASSERT_TRUE(id.ok()) << id.error().to_string();
  // In replaces_id 0 stands for a new notification, so it cannot name an existing one.
  EXPECT_NE(*id, 0u);
  DesktopNotification again = sample();
  again.replaces_id = *id;
  base::Result<uint32_t> replaced = notifications.notify(again);
  ASSERT_TRUE(replaced.ok()) << replaced.error().to_string();
  EXPECT_EQ(*replaced, *id);
  EXPECT_TRUE(notifications.close(*id).ok());
}

}  // namespace
}  // namespace host::shell
