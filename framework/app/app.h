#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/borrow_cell.h"
#include "base/fx_hash.h"
#include "base/pass_key.h"
#include "base/result.h"
#include "base/source_location.h"
#include "base/unique_function.h"
#include "framework/app/action_listeners.h"
#include "framework/app/app_cell.h"
#include "framework/app/display_change.h"
#include "framework/app/effect.h"
#include "framework/app/entity_map.h"
#include "framework/app/subscription.h"
#include "framework/app/window_dependents.h"
#include "framework/app/window_table.h"
#include "framework/assets/asset_map.h"
#include "framework/keymap/action.h"
#include "framework/platform/platform.h"
#include "framework/platform/window_id.h"
#include "framework/scheduler/executor.h"
#include "framework/support/any_box.h"
#include "framework/support/arena.h"
#include "framework/support/function_ref.h"
#include "framework/support/type_id.h"
#include "framework/window/any_view.h"

namespace brix {

class ActionRegistry;
class AppCell;
class AssetSource;
class AsyncApp;
class FocusMap;
class HttpClient;
class Keymap;
class SvgRenderer;
class TextSystem;
class Window;
class WindowInvalidator;
struct KeystrokeEvent;
template <class T>
class Context;
using KeymapCell = base::BorrowCell<Keymap>;

// A window taken out of its slot for an update, innermost last.
struct WindowStackEntry {
  std::optional<DisplayId> display;
  WindowId id;
  WindowBounds bounds;
};

// What an update of a window hands to its operation.
struct WindowUpdate {
  AnyView root_view;
  Window& window;
  App& app;
};

// The framework's application object: one per process, created and used on the main
// thread only. Every change to framework state runs inside an update of the App; updates
// nest, and the effects they queue run once, in order, when the outermost update ends.
class App {
 public:
  // Subscriber callbacks of the App's sets.
  struct SequencedObserver {
    uint64_t sequence;  // the notification counter when it subscribed
    base::UniqueFunction<bool(App&)> callback;
  };
  struct EventListener {
    TypeId event_type;
    base::UniqueFunction<bool(const void* event, App&)> callback;
  };
  using ReleaseListener = base::UniqueFunction<void(AnyBox& value, App&)>;
  using NewEntityObserver = base::UniqueFunction<void(const AnyEntity& entity, Window* window, App&)>;
  using QuitHandler = base::UniqueFunction<BoxFuture<Unit>(App&)>;
  using WindowClosedObserver = base::UniqueFunction<void(App&, WindowId)>;
  using AppObserver = base::UniqueFunction<void(App&)>;
  using ByteObserver = base::UniqueFunction<void(uint8_t, App&)>;
  using DisplayObserver = base::UniqueFunction<void(const DisplayChange&, App&)>;
  using KeystrokeObserver = base::UniqueFunction<void(const KeystrokeEvent&, Window&, App&)>;

  // How long quitting waits for the quit handlers' work.
  static constexpr Duration kQuitTimeout{0, 200'000'000};
  // What closing the last window does. A byte of any other value quits, as the first does.
  enum class QuitMode : uint8_t { QuitWithLastWindow = 0, KeepRunningWithoutWindows = 2 };

  // Creates the App over the platform and returns the cell that holds it: the caller keeps
  // the one strong reference. Must run on the main thread.
  static std::shared_ptr<AppCell> create(std::shared_ptr<Platform> platform);
  static std::shared_ptr<AppCell> with_quit_mode(std::shared_ptr<AppCell> cell, QuitMode mode);
  // Work that follows keyboard input, such as hiding the pointer while the user types. The
  // setting says when it runs: never, after every key-down that types text, and also after
  // every action that keyboard input dispatched and a listener handled.
  using AfterActionHook = base::UniqueFunction<void(Window&, App&)>;
  enum class AfterActionSetting : uint8_t { Never = 0, AfterTyping = 1, AfterActionsAndTyping = 2 };
  static std::shared_ptr<AppCell> with_after_action_hook(std::shared_ptr<AppCell> cell, AfterActionSetting setting,
                                                         AfterActionHook hook);

  App(const App&) = delete;
  App& operator=(const App&) = delete;
  ~App();

  // ---- Handles and platform state
  // The handle tasks keep to reach the App later. While quitting this logs that main-thread
  // work is being set up too late, and still returns the handle.
  AsyncApp to_async(base::SourceLocation caller = base::SourceLocation::current());
  AsyncApp async_handle();
  // Ends the program while quitting: no main-thread work may start then.
  const ForegroundExecutor& foreground_executor(base::SourceLocation caller = base::SourceLocation::current()) const;
  const BackgroundExecutor& background_executor() const { return background_executor_; }
  Platform& platform() { return *platform_; }
  const std::shared_ptr<TextSystem>& text_system() const { return text_system_; }
  Instant reference_instant() const { return reference_instant_; }
  // The system asks for reduced motion: animations jump to their ends and animated images
  // stand still. A change redraws every window.
  bool reduce_motion() {
    log_key_read(reduce_motion_key());
    return reduce_motion_;
  }
  void set_reduce_motion(bool reduce);
  const PlatformKeyboardLayout& keyboard_layout() const { return *keyboard_layout_; }
  const std::shared_ptr<PlatformKeyboardMapper>& keyboard_mapper() const { return keyboard_mapper_; }
  uint8_t power_state() const { return power_state_; }
  QuitMode quit_mode() const { return quit_mode_; }
  AfterActionSetting after_action_setting() const { return after_action_setting_; }
  void run_after_action_hook(Window& window);
  bool quitting() const { return quitting_; }
  // Handlers of events and actions clear it to stop the dispatch.
  bool propagating() const { return propagate_event_; }
  void stop_propagation() { propagate_event_ = false; }
  void set_propagate_event(bool propagate) { propagate_event_ = propagate; }

  // ---- Updates and effects
  // Runs `f(App&)` inside an update.
  template <class F>
  decltype(auto) update(F&& f);

  template <class T, class F>
  Entity<T> new_entity(F&& build);  // build(Context<T>&) -> T
  // Runs `f(T&, Context<T>&)` with the entity's value leased out of the entity map.
  template <class T, class F>
  decltype(auto) update_entity(const Entity<T>& entity, F&& f);
  template <class T>
  const T& read_entity(const Entity<T>& entity) {
    return entities_.read(entity);
  }

  // Marks the entity changed: its observers run at the end of the update, and the windows
  // whose views read it redraw.
  void notify(EntityId entity);
  template <class E>
  void emit(EntityId emitter, E event);
  // Runs the closure at the end of the outermost update.
  void defer(base::UniqueFunction<void(App&)> callback);
  // Every window redraws in full.
  void refresh_windows();
  void push_effect(Effect effect);
  // A notification queued while one for the entity is pending only renews its sequence, so
  // the thousand windows reading one entity queue it once and build no effect each.
  void push_effect(NotifyEffect notify);
  // Ends one update; the outermost one flushes the effects first.
  void finish_update();

  // `f(Entity<T>, App&)` runs after each notification of the entity, while it lives.
  template <class T, class F>
  Subscription observe(const Entity<T>& entity, F&& f);
  // `f(Entity<T>, const E&, App&)` runs for each event of type E that the entity emits
  // after this call.
  template <class E, class T, class F>
  Subscription subscribe(const Entity<T>& emitter, F&& f);
  // `f(T&, App&)` runs once with the value when the entity is released.
  template <class T, class F>
  Subscription observe_release(const Entity<T>& entity, F&& f);
  // `f(const Entity<T>&, Window*, App&)` runs for each new entity of type T, inside an
  // update of the window it was created in (null when there is none).
  template <class T, class F>
  Subscription observe_new(F&& f);
  // Adds a listener for the emitter's events; it hears only events emitted after this call.
  Subscription new_subscription(EntityId emitter, EventListener listener);

  EntityMap& entities() { return entities_; }

  // ---- Globals: at most one value per type
  template <class G>
  const G& read_global();
  template <class G>
  const G* try_read_global();
  template <class G>
  G& write_global();
  template <class G>
  G& global_or_insert_default();
  template <class G>
  void set_global(G value);
  // `f(App&)` runs after each flushed notification of the global type.
  template <class G, class F>
  Subscription observe_global(F&& f);
  // The generation of the last change of the type, or of its first insertion when asked
  // with its presence key (`global_presence_key<G>()`).
  std::optional<uint64_t> global_generation(TypeId key) const;
  template <class G>
  static TypeId global_presence_key() {
    return TypeId::of<GlobalPresence<G>>();
  }
  // The global types read while dependency tracking was on.
  base::BorrowCell<std::vector<TypeId>>& global_reads() { return global_reads_; }
  // The counter that every global change advances, and each key's last stamp from it.
  uint64_t global_change_counter() const { return global_change_counter_; }
  const base::FxHashMap<TypeId, uint64_t>& global_change_log() const { return global_change_log_; }
  // Keys that stand for state outside the globals, such as the pointer or the focus: a read
  // is logged as a global's while tracking, and a change is stamped as a global's, so that
  // retained output built on the state is not reused once it changed.
  void log_key_read(TypeId key) {
    if (entities_.change_tracking().tracking()) global_reads_.borrow_mut()->push_back(key);
  }
  void stamp_global_change(TypeId key) { record_global_presence(key); }
  // The key of the reduced-motion switch.
  static TypeId reduce_motion_key();

  // ---- Windows
  // The one entry for window operations: takes the window out of its slot for the call.
  // `operation` gets the window, or null when it cannot be had (or vanished meanwhile).
  void update_window_id(WindowId id, FunctionRef<void(WindowUpdate*)> operation);
  // `f(AnyView, Window&, App&)`; its value, or "window not found".
  template <class F>
  auto update_window(WindowId id, F&& f) -> base::Result<std::invoke_result_t<F&, AnyView, Window&, App&>>;
  // Opens a window whose root view `build(Window&, App&)` returns an Entity<V>.
  template <class V, class F>
  base::Result<AnyWindowHandle> open_window(WindowParams params, F&& build);
  base::Result<AnyWindowHandle> open_window(WindowParams params, TypeId root_type,
                                            base::UniqueFunction<AnyView(Window&, App&)> build);
  std::optional<AnyWindowHandle> active_window();
  std::vector<WindowId> window_ids() const { return windows_.ids(); }
  std::optional<AnyWindowHandle> window_handle(WindowId id) const;
  // The window in its slot; null while it is out for an update, and once it is gone.
  Window* stored_window(WindowId id) { return windows_.get(id); }
  std::vector<WindowStackEntry>& window_stack() { return window_stack_; }
  Subscription on_window_closed(WindowClosedObserver observer);
  // Records that the window's views read `reads` (and no longer what they read before):
  // a change of one of them redraws the window. `reads` is left holding an emptied set,
  // whose storage serves the next draw.
  void register_entity_dependents(WindowId window, const std::shared_ptr<WindowInvalidator>& invalidator,
                                  EntityIdSet& reads);
  // The windows that read the entity, and the window it was created in.
  std::vector<WindowId> entity_dependents(EntityId entity);
  std::optional<WindowId> entity_window(EntityId entity);
  const std::shared_ptr<FocusMap>& focus_handles() const { return focus_handles_; }
  Arena& element_arena() { return element_arena_; }
  Arena& event_arena() { return event_arena_; }

  // The drag in progress, of whatever type the element layer gives it.
  std::optional<AnyBox>& active_drag() { return active_drag_; }
  // Sets a drag aside for one window: `park_drag` moves the active drag there when the
  // window is named and holds none; `unpark_drag` makes it active again.
  void name_parked_drag_window(WindowId window) { parked_drag_.emplace(window, std::nullopt); }
  bool park_drag(WindowId window);
  bool unpark_drag(WindowId window);

  // ---- Displays, menus and platform notifications
  void refresh_displays();
  bool has_display(DisplayId id) const;
  const std::vector<std::pair<DisplayId, DisplayEntry>>& displays() const { return displays_; }
  Subscription observe_displays(DisplayObserver observer);
  Subscription observe_keyboard_layout(AppObserver observer);
  Subscription on_system_suspend(AppObserver observer);
  Subscription on_system_resume(AppObserver observer);
  // Observers of the four notifications a platform may raise through Platform::on_notice_a
  // to on_notice_d (their meaning is the platform's; the Windows platform never raises them).
  Subscription observe_platform_notify_a(AppObserver observer);
  Subscription observe_platform_notify_b(AppObserver observer);
  Subscription observe_platform_notify_c(ByteObserver observer);
  Subscription observe_platform_notify_d(AppObserver observer);
  // Keystrokes of every window, before they are dispatched.
  Subscription intercept_keystrokes(KeystrokeObserver observer);
  void call_keystroke_interceptors(const KeystrokeEvent& event, Window& window);
  // Keystrokes of every window after they were dispatched, with the action they triggered.
  Subscription observe_keystrokes(KeystrokeObserver observer);
  void notify_keystroke_observers(const KeystrokeEvent& event, Window& window);
  // App-level listeners of an action type, for when no window has focus.
  void on_action(TypeId action_type, ActionListener listener);
  template <class A, class F>
  void on_action(F&& f);  // f(const A&, DispatchPhase, App&)

  ActionListeners& global_action_listeners() { return global_action_listeners_; }
  // Every action type the program registered, by name.
  const ActionRegistry& action_registry() const { return *action_registry_; }
  // The application's key bindings, shared with every window's dispatch trees.
  const std::shared_ptr<KeymapCell>& keymap() const { return keymap_; }

  // ---- Quit
  // `handler(App&)` runs once at quit and returns work that quitting waits for, briefly.
  Subscription on_app_quit(QuitHandler handler);
  void shutdown();

  // ---- Assets and HTTP
  // The one load of the asset type for the source, started on the first request.
  template <Asset A>
  typename A::Load& fetch_asset(const typename A::Source& source);
  const std::shared_ptr<AssetSource>& asset_source() const { return asset_source_; }
  // Icons are rendered with fonts and embedded files read through the same source.
  void set_asset_source(std::shared_ptr<AssetSource> source);
  const SvgRenderer& svg_renderer() const { return *svg_renderer_; }
  // For work that draws off the main thread: the renderer stays whole while it holds it.
  const std::shared_ptr<const SvgRenderer>& shared_svg_renderer() const { return svg_renderer_; }
  const std::shared_ptr<HttpClient>& http_client() const { return http_client_; }
  // The program's own client, with its limits, for the addresses of images and other assets.
  void set_http_client(std::shared_ptr<HttpClient> client) { http_client_ = std::move(client); }

 private:
  template <class T>
  friend class Context;
  friend class SystemPower;

  template <class G>
  struct GlobalPresence {};

 public:
  App(base::PassKey<App>, std::shared_ptr<Platform> platform, BackgroundExecutor background,
      ForegroundExecutor foreground, std::weak_ptr<AppCell> self_handle);

 private:
  void register_menu_callbacks() const;
  void register_platform_callbacks();
  template <class T, class F>
  Subscription observe_internal(const Entity<T>& entity, F&& f);  // f(Entity<T>, App&) -> bool

  void flush_effects();
  bool release_dropped_entities();
  bool release_focus_handles();
  void run_effect(Effect effect);
  void call_observers(EntityId entity, uint64_t sequence);
  void call_event_listeners(EntityId emitter, TypeId event_type, const void* event);
  void call_global_observers(TypeId global, uint64_t sequence);
  void call_new_entity_observers(TypeId entity_type, const AnyEntity& entity, std::optional<WindowId> window);
  void request_frames();

  void remove_window(WindowId id, std::unique_ptr<Window> window);
  std::optional<WindowId> current_window() const;

  template <class G>
  void record_global_read();
  [[noreturn]] static void missing_global(std::string_view type_name);
  template <class G>
  static G* global_value(AnyBox& box);
  void record_global_presence(TypeId presence_key);

  std::shared_ptr<Platform> platform_;
  BackgroundExecutor background_executor_;
  ForegroundExecutor foreground_executor_;
  Instant reference_instant_;
  bool reduce_motion_ = false;
  std::shared_ptr<TextSystem> text_system_;
  EntityMap entities_;
  std::unique_ptr<PlatformKeyboardLayout> keyboard_layout_;
  std::shared_ptr<PlatformKeyboardMapper> keyboard_mapper_;
  uint8_t power_state_;
  std::weak_ptr<AppCell> self_handle_;
  WindowTable windows_;
  std::shared_ptr<FocusMap> focus_handles_;
  base::BorrowCell<std::vector<TypeId>> global_reads_;
  base::FxHashMap<TypeId, uint64_t> global_change_log_;
  uint64_t global_change_counter_ = 0;
  std::vector<WindowStackEntry> window_stack_;
  std::optional<AnyBox> active_drag_;
  std::optional<std::pair<WindowId, std::optional<AnyBox>>> parked_drag_;
  base::FxHashMap<WindowId, AnyWindowHandle> window_records_;
  ActionListeners global_action_listeners_;
  std::unique_ptr<ActionRegistry> action_registry_;
  std::shared_ptr<KeymapCell> keymap_;

  SubscriberSet<EntityId, SequencedObserver> observers_;
  SubscriberSet<EntityId, EventListener> event_listeners_;
  SubscriberSet<void, KeystrokeObserver> keystroke_interceptors_;
  SubscriberSet<void, KeystrokeObserver> keystroke_observers_;
  SubscriberSet<void, AppObserver> keyboard_layout_observers_;
  SubscriberSet<void, AppObserver> platform_notify_a_;
  SubscriberSet<void, AppObserver> platform_notify_b_;
  SubscriberSet<void, DisplayObserver> display_observers_;
  SubscriberSet<void, AppObserver> suspend_observers_;
  SubscriberSet<void, AppObserver> resume_observers_;
  SubscriberSet<void, ByteObserver> platform_notify_c_;
  SubscriberSet<void, AppObserver> platform_notify_d_;
  SubscriberSet<EntityId, ReleaseListener> release_listeners_;
  SubscriberSet<TypeId, SequencedObserver> global_observers_;
  SubscriberSet<void, QuitHandler> quit_handlers_;
  SubscriberSet<void, WindowClosedObserver> window_closed_observers_;
  SubscriberSet<TypeId, NewEntityObserver> new_entity_observers_;

  std::vector<std::pair<DisplayId, DisplayEntry>> displays_;
  Arena element_arena_;
  Arena event_arena_;
  base::FxHashMap<TypeId, AnyBox> globals_;
  AssetMap assets_;
  std::shared_ptr<AssetSource> asset_source_;
  std::shared_ptr<const SvgRenderer> svg_renderer_;
  std::shared_ptr<HttpClient> http_client_;
  EntityIdMap<uint64_t> pending_notifications_;
  uint64_t notify_counter_ = 0;
  base::FxHashMap<TypeId, uint64_t> pending_global_notifications_;
  uint64_t global_notify_counter_ = 0;
  EntityIdMap<WindowDependents> entity_dependents_;
  base::FxHashMap<WindowId, EntityIdSet> entity_view_dependents_;
  EntityIdMap<WindowId> entity_windows_;
  uint64_t pending_updates_ = 0;
  std::deque<Effect> pending_effects_;
  bool propagate_event_ = true;
  bool quitting_ = false;
  QuitMode quit_mode_ = QuitMode::QuitWithLastWindow;
  AfterActionSetting after_action_setting_ = AfterActionSetting::Never;
  AfterActionHook after_action_hook_;
};

// ---- Template definitions

namespace detail {
// Calls `f(args...)` and hands its value back as a value, a void call as Unit.
template <class F, class... Args>
auto call_for_value(F& f, Args&&... args) {
  if constexpr (std::is_void_v<std::invoke_result_t<F&, Args...>>) {
    f(std::forward<Args>(args)...);
    return Unit{};
  } else {
    return f(std::forward<Args>(args)...);
  }
}
}  // namespace detail

template <class F>
decltype(auto) App::update(F&& f) {
  ++pending_updates_;
  if constexpr (std::is_void_v<std::invoke_result_t<F&, App&>>) {
    f(*this);
    finish_update();
  } else {
    auto result = f(*this);
    finish_update();
    return result;
  }
}

template <class T, class F>
Entity<T> App::new_entity(F&& build) {
  ++pending_updates_;
  EntitySlot<T> slot = entities_.template reserve<T>();
  Context<T> context(*this, WeakEntity<T>(AnyWeakEntity(slot.entity_id(), entities_.ref_counts(), TypeId::of<T>())));
  T value = build(context);
  Entity<T> entity = entities_.insert(std::move(slot), std::move(value));
  push_effect(EntityCreatedEffect{TypeId::of<T>(), current_window(), AnyEntity(entity)});
  finish_update();
  return entity;
}

template <class T, class F>
decltype(auto) App::update_entity(const Entity<T>& entity, F&& f) {
  ++pending_updates_;
  Lease lease = entities_.lease(entity);
  Context<T> context(*this, entity.downgrade());
  if constexpr (std::is_void_v<std::invoke_result_t<F&, T&, Context<T>&>>) {
    f(lease.get<T>(), context);
    entities_.end_lease(std::move(lease));
    finish_update();
  } else {
    auto result = f(lease.get<T>(), context);
    entities_.end_lease(std::move(lease));
    finish_update();
    return result;
  }
}

template <class E>
void App::emit(EntityId emitter, E event) {
  ArenaRef<E> stored = event_arena_.alloc(std::move(event));
  push_effect(EmitEffect{TypeId::of<E>(), emitter, stored.template cast<void>()});
}

template <class T, class F>
Subscription App::observe_internal(const Entity<T>& entity, F&& f) {
  return insert_active(
      observers_, entity.entity_id(),
      SequencedObserver{notify_counter_, [weak = entity.downgrade(), f = std::forward<F>(f)](App& app) mutable {
                          std::optional<Entity<T>> alive = weak.upgrade();
                          return alive && f(std::move(*alive), app);
                        }});
}

template <class T, class F>
Subscription App::observe(const Entity<T>& entity, F&& f) {
  return observe_internal(entity, [f = std::forward<F>(f)](Entity<T> observed, App& app) mutable {
    f(std::move(observed), app);
    return true;
  });
}

template <class E, class T, class F>
Subscription App::subscribe(const Entity<T>& emitter, F&& f) {
  return new_subscription(emitter.entity_id(),
                          EventListener{TypeId::of<E>(), [weak = emitter.downgrade(), f = std::forward<F>(f)](
                                                             const void* event, App& app) mutable {
                                          std::optional<Entity<T>> alive = weak.upgrade();
                                          if (!alive) return false;
                                          f(std::move(*alive), *static_cast<const E*>(event), app);
                                          return true;
                                        }});
}

template <class T, class F>
Subscription App::observe_release(const Entity<T>& entity, F&& f) {
  return insert_active(release_listeners_, entity.entity_id(),
                       [f = std::forward<F>(f)](AnyBox& value, App& app) mutable { f(*value.get<T>(), app); });
}

template <class T, class F>
Subscription App::observe_new(F&& f) {
  return insert_active(new_entity_observers_, TypeId::of<T>(),
                       [f = std::forward<F>(f)](const AnyEntity& entity, Window* window, App& app) mutable {
                         std::optional<Entity<T>> typed = AnyEntity(entity).downcast<T>();
                         if (typed) f(*typed, window, app);
                       });
}

template <class F>
auto App::update_window(WindowId id, F&& f) -> base::Result<std::invoke_result_t<F&, AnyView, Window&, App&>> {
  using R = std::invoke_result_t<F&, AnyView, Window&, App&>;
  std::optional<OutputOf<R>> result;
  bool ran = false;
  update_window_id(id, [&](WindowUpdate* update) {
    if (update == nullptr) {
      result.reset();  // the window vanished: whatever the operation made does not count
      return;
    }
    if (ran) base::fatal("a window update ran its operation twice");
    ran = true;
    result.emplace(detail::call_for_value(f, std::move(update->root_view), update->window, update->app));
  });
  if (!result) return base::Error("window not found");
  if constexpr (std::is_void_v<R>) {
    return {};
  } else {
    return std::move(*result);
  }
}

template <class V, class F>
base::Result<AnyWindowHandle> App::open_window(WindowParams params, F&& build) {
  return open_window(params, TypeId::of<V>(),
                     [build = std::forward<F>(build)](Window& window, App& app) mutable -> AnyView {
                       return AnyView::of(build(window, app));
                     });
}

template <class A, class F>
void App::on_action(F&& f) {
  on_action(TypeId::of<A>(), std::make_shared<base::UniqueFunction<void(const Action&, DispatchPhase, App&)>>(
                                 [f = std::forward<F>(f)](const Action& action, DispatchPhase phase, App& app) mutable {
                                   f(static_cast<const A&>(action), phase, app);
                                 }));
}

template <class G>
void App::record_global_read() {
  if (entities_.change_tracking().tracking()) global_reads_.borrow_mut()->push_back(TypeId::of<G>());
}

template <class G>
G* App::global_value(AnyBox& box) {
  G* value = box.get<G>();
  if (value == nullptr) base::fatal(fmt::format("the global of type {} holds another type", type_name<G>()));
  return value;
}

template <class G>
const G& App::read_global() {
  record_global_read<G>();
  auto found = globals_.find(TypeId::of<G>());
  if (found == globals_.end()) missing_global(type_name<G>());
  return *global_value<G>(found->second);
}

template <class G>
const G* App::try_read_global() {
  record_global_read<G>();
  auto found = globals_.find(TypeId::of<G>());
  return found == globals_.end() ? nullptr : global_value<G>(found->second);
}

template <class G>
G& App::write_global() {
  push_effect(NotifyGlobalObserversEffect{TypeId::of<G>()});
  auto found = globals_.find(TypeId::of<G>());
  if (found == globals_.end()) missing_global(type_name<G>());
  return *global_value<G>(found->second);
}

template <class G>
G& App::global_or_insert_default() {
  push_effect(NotifyGlobalObserversEffect{TypeId::of<G>()});
  auto found = globals_.find(TypeId::of<G>());
  if (found == globals_.end()) {
    record_global_presence(global_presence_key<G>());
    found = globals_.emplace(TypeId::of<G>(), AnyBox::make<G>()).first;
  }
  return *global_value<G>(found->second);
}

template <class G>
void App::set_global(G value) {
  push_effect(NotifyGlobalObserversEffect{TypeId::of<G>()});
  auto found = globals_.find(TypeId::of<G>());
  if (found == globals_.end()) {
    record_global_presence(global_presence_key<G>());
    globals_.emplace(TypeId::of<G>(), AnyBox::make<G>(std::move(value)));
    return;
  }
  AnyBox displaced = std::exchange(found->second, AnyBox::make<G>(std::move(value)));
}

template <class G, class F>
Subscription App::observe_global(F&& f) {
  return insert_active(global_observers_, TypeId::of<G>(),
                       SequencedObserver{global_notify_counter_, [f = std::forward<F>(f)](App& app) mutable {
                                           f(app);
                                           return true;
                                         }});
}

template <Asset A>
typename A::Load& App::fetch_asset(const typename A::Source& source) {
  uint64_t source_hash = A::hash_source(source);
  if (typename A::Load* found = assets_.find<A>(source, source_hash)) return *found;
  typename A::Load load = A::spawn_load(source, *this);
  return assets_.insert<A>(source, source_hash, std::move(load));
}

}  // namespace brix

#include "framework/app/context.h"
