#include "host/shell/portal_file_chooser.h"

#include <gio/gio.h>

#include <future>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/testing/eventually.h"
#include "host/shell/testing/bus_peer.h"
#include "host/shell/testing/desktop_peers.h"

namespace host::shell {
namespace {

using testing::BusPeer;
using testing::PrivateSessionBus;
using Paths = std::optional<std::vector<std::string>>;

// A file chooser portal that records each request and answers when the test says, from the
// request's object as the portal does.
class RecordingFileChooser {
 public:
  struct Asked {
    std::string method;
    std::string parent;
    std::string options;  // printed
    std::string request_path;
  };

  explicit RecordingFileChooser(const std::string& address)
      : peer_(address, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
              "<node><interface name='org.freedesktop.portal.FileChooser'>"
              "<method name='OpenFile'><arg type='s'/><arg type='s'/><arg type='a{sv}'/>"
              "<arg type='o' direction='out'/></method>"
              "<method name='SaveFile'><arg type='s'/><arg type='s'/><arg type='a{sv}'/>"
              "<arg type='o' direction='out'/></method>"
              "</interface></node>",
              [this](const std::string& method, GVariant* parameters, GDBusMethodInvocation* invocation) {
                return record(method, parameters, invocation);
              }) {}

  bool ready() const { return peer_.ready(); }

  std::vector<Asked> asked() {
    std::vector<Asked> copy;
    peer_.inspect([&] { copy = asked_; });
    return copy;
  }

  void respond(uint32_t code, const std::vector<std::string>& uris) {
    GVariantBuilder results;
    g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
    if (!uris.empty()) {
      GVariantBuilder list;
      g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
      for (const std::string& uri : uris) g_variant_builder_add(&list, "s", uri.c_str());
      g_variant_builder_add(&results, "{sv}", "uris", g_variant_builder_end(&list));
    }
    peer_.emit_on(asked().back().request_path, "org.freedesktop.portal.Request", "Response",
                  g_variant_new("(ua{sv})", code, &results));
  }

 private:
  GVariant* record(const std::string& method, GVariant* parameters, GDBusMethodInvocation* invocation) {
    const gchar *parent = nullptr, *title = nullptr;
    GVariant* options = nullptr;
    g_variant_get(parameters, "(&s&s@a{sv})", &parent, &title, &options);
    const gchar* token = "t";
    g_variant_lookup(options, "handle_token", "&s", &token);
    // The documented path: the caller's unique name without its colon, dots as underscores.
    std::string sender = g_dbus_method_invocation_get_sender(invocation) + 1;
    for (char& c : sender) c = c == '.' ? '_' : c;
    std::string path = "/org/freedesktop/portal/desktop/request/" + sender + "/" + token;
    gchar* printed = g_variant_print(options, FALSE);
    asked_.push_back({method, parent, printed, path});
    g_free(printed);
    g_variant_unref(options);
    return g_variant_new("(o)", path.c_str());
  }

  std::vector<Asked> asked_;
  BusPeer peer_;
};

// Runs the dialog on a thread of its own, as the platform does.
std::future<std::optional<FileDialogAnswer>> start(
    const FileDialogRequest& request, std::function<bool()> cancelled = [] { return false; }) {
  return std::async(std::launch::async, [request, cancelled] { return run_portal_file_dialog(request, cancelled); });
}

TEST(PortalFileChooserTest, TheRequestPathIsTheSendersNameAndTheToken) {
  EXPECT_EQ(portal_request_path(":1.42", "kivora7_0"), "/org/freedesktop/portal/desktop/request/1_42/kivora7_0");
}

TEST(PortalFileChooserTest, TheRequestReachesThePortalAndItsAnswerComesBack) {
  struct Case {
    const char* what;
    FileDialogRequest request;
    uint32_t code;
    std::vector<std::string> uris;
    std::string method;
    std::string parent;
    std::vector<std::string> options;  // each printed in the options
    std::optional<Paths> expected;     // none: an error
  };
  const std::vector<Case> cases = {
      {"files chosen",
       {.multiple = true, .accept_label = "Add", .parent_x_window = 0x2a00004},
       0,
       {"file:///srv/a%20b.txt", "file:///srv/c"},
       "OpenFile",
       "x11:2a00004",
       {"'multiple': <true>", "'directory': <false>", "'accept_label': <'Add'>", "'modal': <true>",
        "'handle_token': <'kivora"},
       Paths(std::vector<std::string>{"/srv/a b.txt", "/srv/c"})},
      {"a folder to save into",
       {.save = true, .folder = "/srv/out", .suggested_name = "report.txt"},
       0,
       {"file:///srv/out/report.txt"},
       "SaveFile",
       "",
       {"'current_name': <'report.txt'>", "'current_folder': <b'/srv/out'>", "'modal': <false>",
        "'filters': <[('All files', [(uint32 0, '*')])]>"},
       Paths(std::vector<std::string>{"/srv/out/report.txt"})},
      {"the user cancelled", {.folders = true}, 1, {}, "OpenFile", "", {"'directory': <true>"}, Paths()},
      {"nothing chosen", {}, 0, {}, "OpenFile", "", {}, Paths()},
      {"the portal failed", {}, 2, {}, "OpenFile", "", {}, std::nullopt},
      {"an answer that is no file", {}, 0, {"https://example.org/x"}, "OpenFile", "", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PrivateSessionBus bus;
    RecordingFileChooser portal(bus.address());
    ASSERT_TRUE(portal.ready());
    auto running = start(c.request);
    ASSERT_TRUE(base::testing::eventually([&] { return !portal.asked().empty(); }));
    RecordingFileChooser::Asked asked = portal.asked().front();
    EXPECT_EQ(asked.method, c.method);
    EXPECT_EQ(asked.parent, c.parent);
    for (const std::string& option : c.options) EXPECT_NE(asked.options.find(option), std::string::npos) << option;
    portal.respond(c.code, c.uris);
    std::optional<FileDialogAnswer> answer = running.get();
    ASSERT_TRUE(answer) << "the portal answered";
    if (c.expected) {
      ASSERT_TRUE(answer->ok()) << answer->error().to_string();
      EXPECT_EQ(**answer, *c.expected);
    } else {
      EXPECT_FALSE(answer->ok());
    }
  }
}

TEST(PortalFileChooserTest, OnlyThePortalItselfCanAnswer) {
  PrivateSessionBus bus;
  RecordingFileChooser portal(bus.address());
  BusPeer impostor(bus.address(), "org.example.Impostor", "/x", "<node><interface name='org.example.X'/></node>",
                   [](const std::string&, GVariant*, GDBusMethodInvocation*) { return nullptr; });
  ASSERT_TRUE(portal.ready() && impostor.ready());
  auto running = start({});
  ASSERT_TRUE(base::testing::eventually([&] { return !portal.asked().empty(); }));
  GVariantBuilder results;
  g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&results, "{sv}", "uris", g_variant_new_parsed("['file:///etc/shadow']"));
  impostor.emit_on(portal.asked().back().request_path, "org.freedesktop.portal.Request", "Response",
                   g_variant_new("(ua{sv})", 0u, &results));
  portal.respond(0, {"file:///srv/mine"});
  std::optional<FileDialogAnswer> answer = running.get();
  ASSERT_TRUE(answer && answer->ok());
  EXPECT_EQ(**answer, Paths(std::vector<std::string>{"/srv/mine"}));
}

TEST(PortalFileChooserTest, GivingUpEndsTheWaitWithNothingChosen) {
  PrivateSessionBus bus;
  RecordingFileChooser portal(bus.address());
  ASSERT_TRUE(portal.ready());
  std::atomic<bool> give_up{false};
  auto running = start({}, [&] { return give_up.load(); });
  ASSERT_TRUE(base::testing::eventually([&] { return !portal.asked().empty(); }));
  give_up = true;
  std::optional<FileDialogAnswer> answer = running.get();
  ASSERT_TRUE(answer && answer->ok());
  EXPECT_EQ(**answer, Paths());
}

TEST(PortalFileChooserTest, WithoutAPortalsChooserTheCallerShowsItsOwn) {
  {
    PrivateSessionBus bus;
    EXPECT_EQ(start({}).get(), std::nullopt) << "no portal";
  }
  PrivateSessionBus bus;
  testing::DesktopPortalSettings settings_only(bus.address(), {});
  ASSERT_TRUE(settings_only.ready());
  EXPECT_EQ(start({}).get(), std::nullopt) << "a portal without a file chooser";
}

}  // namespace
}  // namespace host::shell
