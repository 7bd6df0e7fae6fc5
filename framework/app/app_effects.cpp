/*
 * Queues the consequences of changes to the App and runs them when the outermost update ends.
 * push_effect() and notify() fill the queue, merging repeated notifications for one entity or
 * global. finish_update() then has flush_effects() release dropped entities and focus handles and
 * run effects one at a time until nothing is left, after which windows are asked for frames.
 * Notifications and observers carry sequence numbers, which decide whether an observer subscribed
 * early enough to be called.
 */
#include <algorithm>
#include <utility>

#include "base/log.h"
#include "framework/app/app.h"
#include "framework/app/watched_entities.h"
#include "framework/focus/focus_map.h"
#include "framework/window/window.h"
#include "framework/window/window_invalidator.h"

namespace brix {

// Keeps at most one queued notification for an entity; a repeat only raises its sequence. With the
// counter at 4, two calls for one entity store 5 and then 6 but queue a single effect, at the
// place of the first.
void App::push_effect(NotifyEffect notify) {
  auto [sequence, made] = pending_notifications_.try_emplace(notify.entity);
  *sequence = ++notify_counter_;
  if (made) pending_effects_.push_back(notify);
}

void App::push_effect(Effect effect) {
  if (auto* notify = std::get_if<NotifyEffect>(&effect)) {
    push_effect(*notify);
    return;
  }
  if (auto* global = std::get_if<NotifyGlobalObserversEffect>(&effect)) {
    // Stamped before the check for a queued notification, so a repeated change is logged even
    // though it adds no effect.
    global_change_log_[global->global] = ++global_change_counter_;
    bool queued = !pending_global_notifications_.insert_or_assign(global->global, ++global_notify_counter_).second;
    if (queued) return;
  }
  pending_effects_.push_back(std::move(effect));
}

void App::notify(EntityId entity) {
  WatchedEntities::current().bump(entity);
  ChangeTracking& tracking = entities_.change_tracking();
  // Without tracking, erase() tells whether the entity was listed as unnotified, so a listed one
  // is stamped by its first notification and then leaves the list.
  if (tracking.tracking() || tracking.unnotified.erase(entity)) {
    tracking.notify_changes[entity] = ++tracking.change_counter;
  }
  bool queued = false;
  if (WindowDependents* found = entity_dependents_.find(entity)) {
    // Taken out for the walk: an invalidator's frame request may reach back into the App.
    WindowDependents dependents = std::move(*found);
    // The |= does not short-circuit, so each dependent window's invalidator is told even after one
    // has reported that it queued something.
    for (const auto& [window, invalidator] : dependents) queued |= invalidator->invalidate_view(entity, *this);
    // Looked up again by key, because the calls above may have changed the map and left `found`
    // stale.
    entity_dependents_[entity] = std::move(dependents);
  }
  // Observers of the entity hear of the change even when every window that reads it is
  // drawing and so queued nothing.
  if (!queued) push_effect(NotifyEffect{entity});
}

void App::defer(base::UniqueFunction<void(App&)> callback) { push_effect(DeferEffect{std::move(callback)}); }

void App::refresh_windows() { push_effect(RefreshWindowsEffect{}); }

namespace {
// An empty type that exists for its TypeId, which lets the setting be stamped as a change like a
// global.
struct ReduceMotionKey {};
}  // namespace

TypeId App::reduce_motion_key() { return TypeId::of<ReduceMotionKey>(); }

void App::set_reduce_motion(bool reduce) {
  // An unchanged value leaves early, so it neither counts as a change nor redraws the windows.
  if (reduce_motion_ == reduce) return;
  reduce_motion_ = reduce;
  stamp_global_change(reduce_motion_key());
  refresh_windows();
}

void App::finish_update() {
  // The count drops only after the flush. An update begun by an effect therefore finishes at 2,
  // not 1, and leaves its own effects to the loop that is already running.
  if (pending_updates_ == 1) {
    flush_effects();
    clear_fallback_element_arena();
  }
  --pending_updates_;
}

// Each pass starts over with the releases, since release listeners and effects can drop more
// entities or handles. An effect runs only when neither kind is waiting.
void App::flush_effects() {
  for (;;) {
    if (release_dropped_entities()) continue;
    if (release_focus_handles()) continue;
    if (pending_effects_.empty()) break;
    // Taken off the queue before it runs, because running it may push further effects.
    Effect effect = std::move(pending_effects_.front());
    pending_effects_.pop_front();
    run_effect(std::move(effect));
  }
  request_frames();
  event_arena_.clear_unless_scoped();
}

// Drops the entity's observers and event listeners uncalled, then passes the value to the release
// listeners while it is still alive. Returns whether anything was released, which makes the flush
// loop look again.
bool App::release_dropped_entities() {
  std::vector<std::pair<EntityId, AnyBox>> dropped = entities_.take_dropped();
  for (auto& [entity, value] : dropped) {
    { SubscriberDrain<SequencedObserver> uncalled = observers_.remove(entity); }
    { SubscriberDrain<EventListener> uncalled = event_listeners_.remove(entity); }
    entity_dependents_.erase(entity);
    entity_windows_.erase(entity);
    SubscriberDrain<ReleaseListener> listeners = release_listeners_.remove(entity);
    while (std::optional<ReleaseListener> listener = listeners.next()) (*listener)(value, *this);
    // Ends the value here, after its listeners and before the next entity's turn; entities that
    // its destructor drops are left for a later pass.
    AnyBox released = std::move(value);
  }
  return !dropped.empty();
}

bool App::release_focus_handles() {
  std::vector<FocusId> released = focus_handles_->free_released();
  if (released.empty()) return false;
  // Ids are gathered first and the windows blurred afterwards, so that blurring cannot disturb the
  // walk over the present windows.
  std::vector<WindowId> blurred;
  for (Window* window : windows_.present()) {
    if (std::find(released.begin(), released.end(), window->focus_id()) != released.end()) {
      blurred.push_back(window->id());
    }
  }
  for (WindowId id : blurred) {
    // An earlier blur may have closed this window; then there is nothing left to blur and the
    // error does not matter.
    base::Result<void> ignored = update_window(id, [](AnyView, Window& window, App& app) { window.blur(app); });
    (void)ignored;
  }
  return true;
}

// Owns the effect for the whole call, so an emitted event stays valid for its listeners whatever
// they push onto the queue.
void App::run_effect(Effect effect) {
  if (auto* notify = std::get_if<NotifyEffect>(&effect)) {
    uint64_t* pending = pending_notifications_.find(notify->entity);
    uint64_t sequence = pending ? *pending : notify_counter_;
    // Erased before the observers are called, so that a notification made by one of them queues a
    // new effect instead of merging into this finished one.
    pending_notifications_.erase(notify->entity);
    call_observers(notify->entity, sequence);
  } else if (auto* emit = std::get_if<EmitEffect>(&effect)) {
    call_event_listeners(emit->emitter, emit->event_type, emit->event.get());
  } else if (std::holds_alternative<RefreshWindowsEffect>(effect)) {
    for (Window* window : windows_.present()) window->refresh();
  } else if (auto* global = std::get_if<NotifyGlobalObserversEffect>(&effect)) {
    auto pending = pending_global_notifications_.find(global->global);
    uint64_t sequence = global_notify_counter_;
    if (pending != pending_global_notifications_.end()) {
      sequence = pending->second;
      pending_global_notifications_.erase(pending);
    }
    call_global_observers(global->global, sequence);
  } else if (auto* deferred = std::get_if<DeferEffect>(&effect)) {
    base::UniqueFunction<void(App&)> callback = std::move(deferred->callback);
    callback(*this);
  } else if (auto* created = std::get_if<EntityCreatedEffect>(&effect)) {
    // An entity whose window closed before this flush belongs to no window.
    if (created->window && windows_.is_occupied(*created->window)) {
      entity_windows_[created->entity.entity_id()] = *created->window;
    }
    call_new_entity_observers(created->entity_type, created->entity, created->window);
  }
}

// For a request numbered 8, an observer with sequence 7 is called and one with 8 is kept for
// later. The callback's own answer decides whether it stays subscribed.
void App::call_observers(EntityId entity, uint64_t sequence) {
  observers_.retain(entity, [&](SequencedObserver& observer) {
    // Observers that subscribed after the latest request wait for the next one.
    if (observer.sequence >= sequence) return true;
    return observer.callback(*this);
  });
}

void App::call_event_listeners(EntityId emitter, TypeId event_type, const void* event) {
  event_listeners_.retain(emitter, [&](EventListener& listener) {
    // Listeners are stored by emitter alone, so those for other event types are passed over here
    // and kept.
    if (listener.event_type != event_type) return true;
    return listener.callback(event, *this);
  });
}

void App::call_global_observers(TypeId global, uint64_t sequence) {
  global_observers_.retain(global, [&](SequencedObserver& observer) {
    if (observer.sequence >= sequence) return true;
    return observer.callback(*this);
  });
}

// Calls the observer inside the window's update when there is a window, so that it receives the
// Window itself; otherwise it gets null. Observers are kept whatever happens.
void App::call_new_entity_observers(TypeId entity_type, const AnyEntity& entity, std::optional<WindowId> window) {
  new_entity_observers_.retain(entity_type, [&](NewEntityObserver& observer) {
    bool told = false;
    if (window) {
      told = update_window(*window, [&](AnyView, Window& in, App& app) { observer(entity, &in, app); }).ok();
    }
    // The window it was created in is gone: the observer still hears of the entity.
    if (!told) observer(entity, nullptr, *this);
    return true;
  });
}

void App::request_frames() {
  // Asking the platform for a frame only raises a flag, so the walk needs no list of its own.
  // A dirty window asks through its invalidator's handle, which raises the same flag as the
  // platform window's own request: after a change that many windows read, the walk touches
  // their invalidators and no window.
  windows_.for_each_present([](Window& window, WindowInvalidator& invalidator) {
    // A clean window still needs a frame when it has something to present or callbacks waiting for
    // the next one; otherwise it is left alone.
    if (invalidator.is_dirty()) {
      invalidator.request_frame();
    } else if (window.needs_present() || window.has_next_frame_callbacks()) {
      window.platform_window().request_frame();
    }
  });
}

}  // namespace brix
