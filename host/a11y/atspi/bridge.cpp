/*
 * Joins the desktop's accessibility bus when one appears, publishes the application's objects
 * there and carries questions and change signals between tools and windows. A question arrives in
 * on_question on the glib thread; one that asks for an action is answered there, while the others
 * activate the windows they read, wait in pending_ and wake a window, whose thread then calls
 * serve to answer them. Changes go the other way: raise compares the tree with what told_ holds
 * and emits signals. mutex_ guards the queue, the links and the bus identity, which both threads
 * use, and is released before wake, visit, activate or deactivate is called.
 */
#include "host/a11y/atspi/bridge.h"

#include <gio/gio.h>

#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/log.h"
#include "host/a11y/atspi/answers.h"
#include "host/a11y/atspi/interfaces.h"
#include "host/a11y/atspi/names.h"
#include "host/a11y/atspi/tool_signals.h"
#include "host/shell/glib_thread.h"

namespace host::a11y {
namespace {

using namespace atspi;

constexpr const char* kLogTarget = "host::a11y";
constexpr const char* kBusLauncher = "org.a11y.Bus";
constexpr const char* kRegistry = "org.a11y.atspi.Registry";

// Owns the GError of a GLib call and frees it at the end of the scope. GLib wants the pointer null
// when a call starts, so one holder can serve several calls in a row as long as the function
// returns after the first failure, as start and join_bus do.
struct ErrorHolder {
  GError* error = nullptr;
  ~ErrorHolder() {
    if (error) g_error_free(error);
  }
  GError** out() { return &error; }
  std::string text() const { return error ? error->message : "unknown error"; }
  bool cancelled() const { return error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED); }
};

// A published window: how the main thread reaches it, and what the glib thread calls of it.
struct PublishedLink {
  uint64_t window = 0;
  // Shared, so that a copy taken under the lock keeps the object alive after it, even if
  // remove_window drops the entry meanwhile.
  std::shared_ptr<WindowLink> link;
  std::shared_ptr<ToolCallbacks> callbacks;
};

class AtspiBridge final : public Bridge {
 public:
  AtspiBridge() {
    thread_.run([this] { start(); });
  }

  ~AtspiBridge() override {
    thread_.run([this] { stop(); });
    // Returning an invocation is what releases it, so questions serve never reached get an error
    // here instead of leaving the tool to wait.
    std::deque<GDBusMethodInvocation*> unanswered;
    {
      std::lock_guard lock(mutex_);
      unanswered.swap(pending_);
    }
    for (GDBusMethodInvocation* invocation : unanswered) {
      g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT, "No such object");
    }
  }

  void add_window(uint64_t window, std::unique_ptr<WindowLink> link,
                  std::shared_ptr<ToolCallbacks> callbacks) override {
    std::lock_guard lock(mutex_);
    // A tree remembered for an earlier window of this id must not be compared with the new one;
    // the next serve or raise can record a fresh baseline.
    told_.erase(window);
    for (PublishedLink& held : links_) {
      if (held.window == window) {
        held.link = std::move(link);
        held.callbacks = std::move(callbacks);
        return;
      }
    }
    links_.push_back({window, std::move(link), std::move(callbacks)});
  }

  void remove_window(uint64_t window) override {
    PublishedLink gone;  // dropped after the lock
    std::lock_guard lock(mutex_);
    told_.erase(window);
    std::erase_if(links_, [&](PublishedLink& entry) {
      if (entry.window != window) return false;
      gone = std::move(entry);
      return true;
    });
  }

  // Takes the whole queue at once and loops until it finds it empty, so questions that arrive
  // during a batch, or whose nested call to serve returned early, are still answered before it
  // ends.
  void serve() override {
    // The bridge's own root requests reach serve again through the window's procedure.
    if (serving_) return;
    serving_ = true;
    for (;;) {
      std::deque<GDBusMethodInvocation*> batch;
      std::vector<PublishedLink> links;
      AnswerContext context;
      {
        std::lock_guard lock(mutex_);
        batch.swap(pending_);
        // Cleared in the same locked step that empties the queue: a question queued earlier is in
        // this batch, and one queued later posts a new wake.
        wake_posted_ = false;
        // The copies keep the links alive for the raw pointers in context.windows, even if a
        // window is removed during the batch.
        links = links_;
        context.own_name = own_name_;
        context.parent = parent_;
      }
      if (batch.empty()) break;
      context.application_id = &application_id_;
      for (const PublishedLink& held : links) context.windows.emplace_back(held.window, held.link.get());
      for (GDBusMethodInvocation* invocation : batch) answer(context, invocation);
      // What tools could read is what later changes are told against.
      for (const PublishedLink& held : links) {
        // A baseline already held is kept, because signals are worked out against it; replacing it
        // here could swallow a change raise has not told yet.
        if (!told_.contains(held.window)) {
          held.link->visit([&](Adapter& adapter) { remember(held.window, adapter); });
        }
      }
    }
    serving_ = false;
  }

  // connection, find and own_name each take the lock briefly. mutex_ is not recursive, so holding
  // it across the visit would deadlock in own_name.
  void raise(uint64_t window, const Event& event) override {
    GDBusConnection* bus = connection();
    if (!bus) return;
    std::shared_ptr<WindowLink> link = find(window);
    std::vector<ToolSignal> signals;
    if (link) {
      link->visit([&](Adapter& adapter) {
        std::optional<TreeView> view = adapter.handle_root_request();
        if (!view) return;
        auto [at, first] = told_.try_emplace(window);
        if (first) at->second = TreeAsTold::of(*view);
        signals = at->second.signals_for(event, *view, own_name(), window);
      });
    }
    // Sent after visit has returned, so the adapter is not in use during the bus calls.
    for (const ToolSignal& signal : signals) emit(bus, signal);
    g_object_unref(bus);
  }

 private:
  // The glib thread.
  void start() {
    ErrorHolder error;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, error.out());
    if (!address) return;  // no session: no assistive tool can reach the application
    // A connection of the bridge's own, not the one GLib shares within the process, so stop can
    // close it without cutting off other users.
    session_ = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, error.out());
    g_free(address);
    if (!session_) return;
    // The accessibility bus runs while assistive tools may want it; the application joins it
    // when it appears and never starts it itself.
    watch_ = g_bus_watch_name_on_connection(session_, kBusLauncher, G_BUS_NAME_WATCHER_FLAGS_NONE, on_bus_appeared,
                                            on_bus_vanished, this, nullptr);
  }

  // The order matters: cancelling first makes a pending Embed call end as cancelled, and the watch
  // goes before leave_bus so that no new appearance can join the bus again.
  void stop() {
    g_cancellable_cancel(cancellable_);
    if (watch_) g_bus_unwatch_name(watch_);
    leave_bus();
    if (session_) {
      g_dbus_connection_close_sync(session_, nullptr, nullptr);
      g_object_unref(session_);
    }
    g_object_unref(cancellable_);
  }

  static void on_bus_appeared(GDBusConnection* session, const gchar*, const gchar*, gpointer self) {
    static_cast<AtspiBridge*>(self)->join_bus(session);
  }

  // GLib also calls this at the start when the name has no owner; leave_bus then finds no
  // connection and returns.
  static void on_bus_vanished(GDBusConnection*, const gchar*, gpointer self) {
    static_cast<AtspiBridge*>(self)->leave_bus();
  }

  // Gives up at the first failed step: ask for the address, connect, publish the objects.
  // connection_ is set after these, so a failure leaves the bridge as if no bus ran. The next
  // appearance of the bus tries again.
  void join_bus(GDBusConnection* session) {
    leave_bus();  // a bus that was replaced without vanishing first
    ErrorHolder error;
    GVariant* reply = g_dbus_connection_call_sync(session, kBusLauncher, "/org/a11y/bus", kBusLauncher, "GetAddress",
                                                  nullptr, G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, -1,
                                                  cancellable_, error.out());
    if (!reply) {
      LOG_WARN(kLogTarget, "unable to find the accessibility bus: {}", error.text());
      return;
    }
    const gchar* address = nullptr;
    // The & in the format borrows the string from reply, so reply is released after the connection
    // attempt that reads address.
    g_variant_get(reply, "(&s)", &address);
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, cancellable_, error.out());
    g_variant_unref(reply);
    if (!bus) {
      LOG_WARN(kLogTarget, "unable to join the accessibility bus: {}", error.text());
      return;
    }
    static const GDBusSubtreeVTable objects{enumerate_objects, describe_object, dispatch_object, {}};
    // The flag makes up for enumerate_objects listing nothing: a call to the path ending in 3_42
    // still reaches describe_object and dispatch_object, with 3_42 as the node.
    subtree_ = g_dbus_connection_register_subtree(
        bus, kObjectsPath, &objects, G_DBUS_SUBTREE_FLAGS_DISPATCH_TO_UNENUMERATED_NODES, this, nullptr, error.out());
    if (!subtree_) {
      LOG_WARN(kLogTarget, "unable to publish the application's objects: {}", error.text());
      g_object_unref(bus);
      return;
    }
    static const GDBusInterfaceVTable no_bulk_reads{answer_cache_read, nullptr, nullptr, {}};
    cache_ = g_dbus_connection_register_object(bus, kCachePath, cache_interface(), &no_bulk_reads, nullptr, nullptr,
                                               nullptr);
    {
      std::lock_guard lock(mutex_);
      connection_ = bus;
      own_name_ = g_dbus_connection_get_unique_name(bus);
    }
    // Sent once the objects are registered, since the registry may ask about the root as soon as
    // it knows the name. own_name_ is read here without the lock because it is written on this
    // thread alone.
    g_dbus_connection_call(bus, kRegistry, kRootPath, "org.a11y.atspi.Socket", "Embed",
                           g_variant_new("((so))", own_name_.c_str(), kRootPath), G_VARIANT_TYPE("((so))"),
                           G_DBUS_CALL_FLAGS_NONE, -1, cancellable_, on_embedded, this);
  }

  static void on_embedded(GObject* bus, GAsyncResult* result, gpointer self) {
    ErrorHolder error;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, error.out());
    // Comes before self is touched: once stop has cancelled the call, the bridge may be gone by
    // the time this runs.
    if (error.cancelled()) return;
    if (!reply) {
      LOG_WARN(kLogTarget, "the accessibility registry refused the application: {}", error.text());
      return;
    }
    const gchar* name = nullptr;
    const gchar* path = nullptr;
    g_variant_get(reply, "((&s&o))", &name, &path);
    auto* bridge = static_cast<AtspiBridge*>(self);
    {
      std::lock_guard lock(bridge->mutex_);
      bridge->parent_ = {name, path};
    }
    g_variant_unref(reply);
  }

  // Undoes join_bus and may be called with nothing joined. Swapping connection_ out under the lock
  // means a second call finds null and returns before it deactivates windows or unregisters
  // anything.
  void leave_bus() {
    GDBusConnection* bus = nullptr;
    std::vector<std::shared_ptr<ToolCallbacks>> windows;
    {
      std::lock_guard lock(mutex_);
      std::swap(bus, connection_);
      own_name_.clear();
      parent_ = {"", kNullPath};
      for (const PublishedLink& held : links_) windows.push_back(held.callbacks);
    }
    if (!bus) return;
    // No tool is left to read the trees: the windows stop building them.
    for (const std::shared_ptr<ToolCallbacks>& callbacks : windows) callbacks->deactivate();
    g_dbus_connection_unregister_subtree(bus, subtree_);
    subtree_ = 0;
    // Zero when join_bus could not register the cache, which it tolerates; subtree_ needs no such
    // test, as connection_ is set after it succeeded.
    if (cache_) g_dbus_connection_unregister_object(bus, cache_);
    cache_ = 0;
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
  }

  // Every node is dispatched as it is asked for: the trees are not listed up front.
  static gchar** enumerate_objects(GDBusConnection*, const gchar*, const gchar*, gpointer) { return g_new0(gchar*, 1); }

  // Goes by the shape of the name alone: root gets the application's interfaces and 3_42 a node's,
  // whether or not that window or node exists. Other names have none, nor has kObjectsPath itself,
  // for which node is null.
  static GDBusInterfaceInfo** describe_object(GDBusConnection*, const gchar*, const gchar*, const gchar* node,
                                              gpointer) {
    std::optional<PathTarget> target = node ? parse_node_name(node) : std::nullopt;
    if (!target) return nullptr;
    std::vector<GDBusInterfaceInfo*> infos;
    if (target->application) {
      infos = {accessible_interface(), application_interface()};
    } else {
      infos = {accessible_interface(), component_interface(), action_interface()};
    }
    // The extra slot stays null and ends the array. GDBus frees the array and drops a reference on
    // each entry, hence the reference taken below on the shared descriptions.
    GDBusInterfaceInfo** out = g_new0(GDBusInterfaceInfo*, infos.size() + 1);
    for (size_t i = 0; i < infos.size(); ++i) out[i] = g_dbus_interface_info_ref(infos[i]);
    return out;
  }

  static const GDBusInterfaceVTable* dispatch_object(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                                     const gchar*, gpointer* out_user_data, gpointer self) {
    // No property getters: property reads arrive as method calls and are answered on the
    // main thread like the rest.
    static const GDBusInterfaceVTable questions{on_question, nullptr, nullptr, {}};
    *out_user_data = self;
    return &questions;
  }

  static void on_question(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
                          GDBusMethodInvocation* invocation, gpointer self) {
    auto* bridge = static_cast<AtspiBridge*>(self);
    if (std::optional<ActionAsked> asked = action_asked(invocation)) {
      std::shared_ptr<ToolCallbacks> callbacks = bridge->callbacks_of(asked->window);
      answer_action(*asked, callbacks.get(), invocation);
      return;
    }
    // Activation comes before queueing, because the main thread may answer as soon as the question
    // is in pending_.
    bridge->activate_windows(trees_read_by(invocation));
    bridge->queue(invocation);
  }

  // The glib thread: the windows whose trees a question reads become active before the main
  // thread answers it.
  void activate_windows(const TreesRead& read) {
    std::vector<std::shared_ptr<ToolCallbacks>> windows;
    {
      std::lock_guard lock(mutex_);
      for (const PublishedLink& held : links_) {
        // For a question that reads no tree, read.window is empty; an empty optional equals no id,
        // so no window is activated.
        if (read.every_window || read.window == held.window) windows.push_back(held.callbacks);
      }
    }
    for (const std::shared_ptr<ToolCallbacks>& callbacks : windows) callbacks->activate();
  }

  std::shared_ptr<ToolCallbacks> callbacks_of(uint64_t window) {
    std::lock_guard lock(mutex_);
    for (const PublishedLink& held : links_) {
      if (held.window == window) return held.callbacks;
    }
    return nullptr;
  }

  static void answer_cache_read(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
                                GDBusMethodInvocation* invocation, gpointer) {
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(@a((so)(so)(so)iiassusau))",
                                  g_variant_new_array(G_VARIANT_TYPE("((so)(so)(so)iiassusau)"), nullptr, 0)));
  }

  // Any thread that may not read the windows: the question waits for the main thread.
  void queue(GDBusMethodInvocation* invocation) {
    std::vector<std::shared_ptr<WindowLink>> wakers;
    {
      std::lock_guard lock(mutex_);
      pending_.push_back(invocation);
      // One wake covers the queue: of three questions that arrive before serve runs, the first
      // asks for it and the other two just wait.
      if (wake_posted_) return;
      wake_posted_ = true;
      for (const PublishedLink& held : links_) wakers.push_back(held.link);
    }
    for (auto& link : wakers) {
      if (link->wake()) return;
    }
    // No window can take it: nothing is published to answer from.
    std::deque<GDBusMethodInvocation*> unanswerable;
    {
      std::lock_guard lock(mutex_);
      unanswerable.swap(pending_);
      wake_posted_ = false;
    }
    // Includes questions that came in meanwhile, since they relied on the same failed wake.
    for (GDBusMethodInvocation* waiting : unanswerable) {
      g_dbus_method_invocation_return_error(waiting, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT, "No such object");
    }
  }

  // The main thread.
  void remember(uint64_t window, Adapter& adapter) {
    // Tools cannot have read a tree from an inactive window, so it gets no baseline.
    if (!adapter.is_active()) return;
    if (std::optional<TreeView> view = adapter.handle_root_request()) told_[window] = TreeAsTold::of(*view);
  }

  // Returns a reference of the caller's own, which it must drop, or null when no bus is joined. It
  // is taken under the lock because leave_bus may close and release the bridge's reference on the
  // glib thread while a signal is being sent.
  GDBusConnection* connection() {
    std::lock_guard lock(mutex_);
    return connection_ ? G_DBUS_CONNECTION(g_object_ref(connection_)) : nullptr;
  }

  std::string own_name() {
    std::lock_guard lock(mutex_);
    return own_name_;
  }

  std::shared_ptr<WindowLink> find(uint64_t window) {
    std::lock_guard lock(mutex_);
    for (const PublishedLink& held : links_) {
      if (held.window == window) return held.link;
    }
    return nullptr;
  }

  static void emit(GDBusConnection* bus, const ToolSignal& signal) {
    ErrorHolder error;
    if (!g_dbus_connection_emit_signal(bus, nullptr, signal.path.c_str(), signal.interface, signal.member,
                                       signal.body(), error.out())) {
      LOG_WARN(kLogTarget, "unable to tell assistive tools of a change: {}", error.text());
    }
  }

  std::mutex mutex_;
  std::deque<GDBusMethodInvocation*> pending_;
  bool wake_posted_ = false;
  std::vector<PublishedLink> links_;
  GDBusConnection* connection_ = nullptr;
  std::string own_name_;
  // The path is not left empty when there is no parent, because the bus type o accepts valid
  // object paths only.
  std::pair<std::string, std::string> parent_{"", kNullPath};

  // Main thread only.
  bool serving_ = false;
  int32_t application_id_ = 0;
  std::unordered_map<uint64_t, TreeAsTold> told_;

  // The glib thread only.
  GCancellable* cancellable_ = g_cancellable_new();
  GDBusConnection* session_ = nullptr;
  guint watch_ = 0;
  guint subtree_ = 0;
  guint cache_ = 0;

  // Last, so it ends first: nothing runs on it once the rest is torn down.
  host::shell::GlibThread thread_;
};

}  // namespace

std::shared_ptr<Bridge> Bridge::shared() {
  // Weak, so this does not keep the bridge running: it ends with its last holder, and a later call
  // starts a new one.
  static std::weak_ptr<Bridge> running;
  std::shared_ptr<Bridge> bridge = running.lock();
  if (!bridge) {
    bridge = std::make_shared<AtspiBridge>();
    running = bridge;
  }
  return bridge;
}

}  // namespace host::a11y
