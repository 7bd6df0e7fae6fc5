/*
 * Shows the desktop portal's file dialog over D-Bus and blocks until there is an answer. The
 * method call only yields the path of a request object; the choice arrives later as a Response
 * signal on that path. ResponseWait holds the connection, the subscriptions and the answer, and
 * its callbacks run only while its own main context is iterated. The order matters: context first,
 * then connection, subscription, call and loop.
 */
#include "host/shell/portal_file_chooser.h"

#include <gio/gio.h>
#include <unistd.h>

#include <atomic>

#include <fmt/format.h>

#include "host/shell/dbus_bus.h"
#include "host/shell/glib_error.h"

namespace host::shell {

namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kFileChooser = "org.freedesktop.portal.FileChooser";
constexpr const char* kRequest = "org.freedesktop.portal.Request";
// The longest the waiting loop sleeps before it asks again whether the caller has cancelled.
constexpr unsigned kCancellationPollMs = 100;

// The portal's answer codes.
constexpr uint32_t kChosen = 0;
constexpr uint32_t kCancelledByUser = 1;

// Errors that say the portal has no file chooser, rather than that the chooser failed.
bool means_no_chooser(const GError* error) {
  // Error codes have meaning only within their domain; the same number elsewhere, such as in an
  // I/O error, says something else.
  if (error->domain != G_DBUS_ERROR) return false;
  switch (error->code) {
    case G_DBUS_ERROR_SERVICE_UNKNOWN:
    case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
    case G_DBUS_ERROR_UNKNOWN_METHOD:
    case G_DBUS_ERROR_UNKNOWN_INTERFACE:
    case G_DBUS_ERROR_UNKNOWN_OBJECT:
      return true;
    default:
      return false;
  }
}

// One request's wait for its Response, on this thread's own main context.
struct ResponseWait {
  GMainContext* context = g_main_context_new();
  GDBusConnection* connection = nullptr;
  guint subscription = 0;
  guint name_watch = 0;
  // Set by the callbacks and read by the loop on the same thread, so they need no lock.
  bool answered = false;
  bool portal_gone = false;
  uint32_t code = 0;
  GVariant* results = nullptr;

  // GDBus delivers a signal to the context that was the thread's default when the subscription was
  // made, so this has to come before subscribing. The callbacks hold a pointer to this object,
  // which therefore has to stay where it is, on the thread that built it.
  ResponseWait() { g_main_context_push_thread_default(context); }
  ~ResponseWait() {
    // Handlers go first, while the connection they belong to is still alive; the connection is
    // then closed and released, as this object owns it.
    if (subscription) g_dbus_connection_signal_unsubscribe(connection, subscription);
    if (name_watch) g_bus_unwatch_name(name_watch);
    if (results) g_variant_unref(results);
    if (connection) {
      g_dbus_connection_close_sync(connection, nullptr, nullptr);
      g_object_unref(connection);
    }
    // Drops what the unsubscriptions left queued here.
    while (g_main_context_iteration(context, FALSE)) {
    }
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }

  // Only the portal itself may answer: the bus delivers no other sender's signal here.
  void listen_on(const std::string& path) {
    // Only one path is listened to at a time; a second call moves the subscription.
    if (subscription) g_dbus_connection_signal_unsubscribe(connection, subscription);
    subscription = g_dbus_connection_signal_subscribe(connection, kPortal, kRequest, "Response", path.c_str(), nullptr,
                                                      G_DBUS_SIGNAL_FLAGS_NONE, on_response, this, nullptr);
  }

  static void on_response(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                          GVariant* parameters, gpointer self) {
    auto* wait = static_cast<ResponseWait*>(self);
    // The first well-formed answer counts. A signal with other parameters is ignored and the wait
    // goes on.
    if (wait->answered || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) return;
    wait->answered = true;
    // The "@" hands over a reference to the dictionary, which the destructor releases.
    g_variant_get(parameters, "(u@a{sv})", &wait->code, &wait->results);
  }

  // Ends the wait when the portal leaves the bus, since no Response could come from it any more.
  static void on_portal_vanished(GDBusConnection*, const gchar*, gpointer self) {
    static_cast<ResponseWait*>(self)->portal_gone = true;
  }
};

// The process id and a counter make a token that isn't repeated within the process, even across
// threads: process 4321 gets "kivora4321_0", then "kivora4321_1". It becomes part of an object
// path, so it may hold only letters, digits and underscores.
std::string fresh_token() {
  static std::atomic<uint64_t> next{0};
  return fmt::format("kivora{}_{}", getpid(), next.fetch_add(1));
}

// Returns a floating variant, which the message built around it takes over; the caller must not
// release it.
GVariant* options_of(const FileDialogRequest& request, const std::string& token) {
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  g_variant_builder_add(&options, "{sv}", "modal", g_variant_new_boolean(request.parent_x_window != 0));
  if (request.accept_label)
    g_variant_builder_add(&options, "{sv}", "accept_label", g_variant_new_string(request.accept_label->c_str()));
  if (request.save) {
    if (request.suggested_name)
      g_variant_builder_add(&options, "{sv}", "current_name", g_variant_new_string(request.suggested_name->c_str()));
    // Sent as a byte string because a path on disk need not be valid UTF-8, which a D-Bus string
    // must be.
    if (!request.folder.empty())
      g_variant_builder_add(&options, "{sv}", "current_folder", g_variant_new_bytestring(request.folder.c_str()));
    GVariant* all_files = g_variant_new_parsed("('All files', [(uint32 0, '*')])");
    g_variant_builder_add(&options, "{sv}", "filters", g_variant_new_array(nullptr, &all_files, 1));
  } else {
    g_variant_builder_add(&options, "{sv}", "multiple", g_variant_new_boolean(request.multiple));
    g_variant_builder_add(&options, "{sv}", "directory", g_variant_new_boolean(request.folders));
  }
  return g_variant_builder_end(&options);
}

// An answer without URIs, or with an empty list, counts as a cancelled dialog. The strings are
// borrowed from `results`, which has to live until this returns.
FileDialogAnswer chosen_paths(GVariant* results) {
  const gchar** uris = nullptr;
  if (!results || !g_variant_lookup(results, "uris", "^a&s", &uris)) return std::optional<std::vector<std::string>>();
  std::vector<std::string> paths;
  base::Result<void> converted;
  for (const gchar** uri = uris; *uri; ++uri) {
    GError* error = nullptr;
    gchar* path = g_filename_from_uri(*uri, nullptr, &error);
    if (!path) {
      converted = take_glib_error(error).context("read the file chooser's answer");
      break;
    }
    paths.emplace_back(path);
    g_free(path);
  }
  // Frees only the array, as the strings belong to the variant; reached after a failed conversion
  // as well.
  g_free(uris);
  if (!converted) return std::move(converted).error();
  if (paths.empty()) return std::optional<std::vector<std::string>>();
  return std::optional<std::vector<std::string>>(std::move(paths));
}

}  // namespace

std::string portal_request_path(const std::string& sender, const std::string& token) {
  // For the sender ":1.42" and the token "kivora4321_0" the path ends in
  // "/request/1_42/kivora4321_0". The colon and the dots go because an object path allows neither.
  std::string name = sender.starts_with(':') ? sender.substr(1) : sender;
  for (char& c : name) {
    if (c == '.') c = '_';
  }
  return fmt::format("{}/request/{}/{}", kPortalPath, name, token);
}

std::optional<FileDialogAnswer> run_portal_file_dialog(const FileDialogRequest& request,
                                                       const std::function<bool()>& cancelled) {
  // Built before the connection so that everything subscribed later reports to its context, and so
  // that its destructor cleans up on each return below.
  ResponseWait wait;
  base::Result<GDBusConnection*> connection = connect_to_bus(MessageBus::session);
  // The outer nullopt means that no portal dialog was shown and the caller should try another. An
  // inner empty optional means cancelled, and an error means that the portal was there but failed.
  if (!connection) return std::nullopt;
  wait.connection = *connection;
  if (!bus_name_has_owner(wait.connection, kPortal)) return std::nullopt;

  std::string token = fresh_token();
  std::string expected = portal_request_path(g_dbus_connection_get_unique_name(wait.connection), token);
  // Listening before asking: the answer may come before the call returns.
  wait.listen_on(expected);
  wait.name_watch = g_bus_watch_name_on_connection(wait.connection, kPortal, G_BUS_NAME_WATCHER_FLAGS_NONE, nullptr,
                                                   ResponseWait::on_portal_vanished, &wait, nullptr);
  // The window id goes in hexadecimal, so 0x3a00007 becomes "x11:3a00007"; an empty string means
  // no parent window.
  std::string parent = request.parent_x_window ? fmt::format("x11:{:x}", request.parent_x_window) : std::string();
  const char* title = request.save ? "Save" : "Open";
  GError* error = nullptr;
  // This returns once the request exists, not when the user has chosen. A Response that arrives
  // during the call stays queued in the context until the loop below runs it.
  GVariant* reply = g_dbus_connection_call_sync(
      wait.connection, kPortal, kPortalPath, kFileChooser, request.save ? "SaveFile" : "OpenFile",
      g_variant_new("(ss@a{sv})", parent.c_str(), title, options_of(request, token)), G_VARIANT_TYPE("(o)"),
      G_DBUS_CALL_FLAGS_NONE, kBusCallTimeoutMs, nullptr, &error);
  if (!reply) {
    if (means_no_chooser(error)) {
      g_error_free(error);
      return std::nullopt;
    }
    return FileDialogAnswer(take_glib_error(error).context("ask the desktop portal for a file chooser"));
  }
  const gchar* handle = nullptr;
  g_variant_get(reply, "(&o)", &handle);
  // Copied before the reply is released, because `handle` points into it.
  std::string request_path = handle;
  g_variant_unref(reply);
  // Portals older than the request tokens pick a path of their own.
  if (request_path != expected) wait.listen_on(request_path);

  // The timer's callback does nothing; its firing wakes the blocking iteration below, so that
  // `cancelled` is asked again even when no signal arrives.
  GSource* tick = g_timeout_source_new(kCancellationPollMs);
  g_source_set_callback(
      tick, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr, nullptr);
  g_source_attach(tick, wait.context);
  bool given_up = false;
  while (!wait.answered && !wait.portal_gone) {
    // Asked before each sleep, so a cancellation that is already pending is noticed without
    // waiting for a tick.
    if (cancelled()) {
      given_up = true;
      break;
    }
    g_main_context_iteration(wait.context, TRUE);
  }
  g_source_destroy(tick);
  g_source_unref(tick);

  if (given_up) {
    // Closes the dialog; a portal that already answered or went away has nothing to close.
    GVariant* closed =
        g_dbus_connection_call_sync(wait.connection, kPortal, request_path.c_str(), kRequest, "Close", nullptr, nullptr,
                                    G_DBUS_CALL_FLAGS_NONE, kBusCallTimeoutMs, nullptr, nullptr);
    if (closed) g_variant_unref(closed);
    // Giving up looks to the caller just like the user's own cancel.
    return FileDialogAnswer(std::optional<std::vector<std::string>>());
  }
  // An answer takes precedence: if the portal answered and then left the bus, the choice is still
  // used.
  if (!wait.answered) return FileDialogAnswer(base::Error("the desktop portal went away"));
  if (wait.code == kChosen) return chosen_paths(wait.results);
  if (wait.code == kCancelledByUser) return FileDialogAnswer(std::optional<std::vector<std::string>>());
  return FileDialogAnswer(base::Error(fmt::format("the file chooser failed (response {})", wait.code)));
}

}  // namespace host::shell
