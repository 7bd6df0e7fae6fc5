/*
 * Opens, updates and closes the App's windows and records which entities each window read. A
 * window is owned by its slot and is moved out while an operation runs on it, so a nested update
 * of the same window finds none. Opening and updating both raise pending_updates_ and reach
 * finish_update on every return, which holds queued effects back until the window is in its slot
 * or gone. The read records are kept in both directions and must change together.
 */
#include <utility>

#include "base/panic.h"
#include "framework/app/app.h"
#include "framework/window/window.h"
#include "framework/window/window_invalidator.h"

namespace brix {

std::optional<WindowId> App::current_window() const {
  if (window_stack_.empty()) return std::nullopt;
  return window_stack_.back().id;
}

// Calls the operation with null when the window cannot be had. If the slot vanishes during the
// run, the operation is called a second time with null, so it must let that call replace its first
// result.
void App::update_window_id(WindowId id, FunctionRef<void(WindowUpdate*)> operation) {
  ++pending_updates_;
  std::unique_ptr<Window> window = windows_.take(id);
  if (!window) {
    operation(nullptr);
    finish_update();
    return;
  }
  if (!window->root_view()) base::fatal("an open window has no root view");
  WindowUpdate update{*window->root_view(), *window, *this};
  // Copies the display and bounds, because the window cannot be reached through its slot while it
  // is out.
  window_stack_.push_back(WindowStackEntry{window->display(), id, window->bounds()});
  operation(&update);
  if (!window_stack_.empty()) window_stack_.pop_back();
  if (window->removed()) {
    remove_window(id, std::move(window));
  } else if (std::unique_ptr<Window> homeless = windows_.put(id, std::move(window))) {
    // The slot went while the operation ran: its result does not count.
    homeless.reset();
    operation(nullptr);
  }
  // Comes after the window is back, so that effects run here can update it.
  finish_update();
}

// Clears the slot and records before the observers run, so they find the window gone, while the
// object itself lives until the end.
void App::remove_window(WindowId id, std::unique_ptr<Window> window) {
  if (parked_drag_ && parked_drag_->first == id) {
    parked_drag_.reset();
    active_drag_.reset();
  }
  window_records_.erase(id);
  std::unique_ptr<Window> left_in_slot = windows_.free(id);
  if (auto views = entity_view_dependents_.find(id); views != entity_view_dependents_.end()) {
    EntityIdSet read = std::move(views->second);
    entity_view_dependents_.erase(views);
    read.for_each([&](EntityId entity) {
      if (auto* dependents = entity_dependents_.find(entity)) dependents->erase(id);
      // An entity created in another window and merely read by this one keeps its record.
      if (WindowId* created_in = entity_windows_.find(entity); created_in != nullptr && *created_in == id) {
        entity_windows_.erase(entity);
      }
    });
  }
  notify_all(window_closed_observers_, *this, id);
  // Checked after the observers, as one of them may open another window.
  if (quit_mode_ != QuitMode::KeepRunningWithoutWindows && windows_.occupied() == 0) platform_->quit();
  window.reset();
}

base::Result<AnyWindowHandle> App::open_window(WindowParams params, TypeId root_type,
                                               base::UniqueFunction<AnyView(Window&, App&)> build) {
  ++pending_updates_;
  WindowId id = windows_.reserve();
  base::Result<std::unique_ptr<Window>> created = Window::create(id, root_type, std::move(params), *this);
  if (!created) {
    windows_.free(id);
    finish_update();
    return std::move(created).error();
  }
  std::unique_ptr<Window> window = std::move(created).take();

  // Entities the root view creates belong to the new window.
  window_stack_.push_back(WindowStackEntry{window->display(), id, window->bounds()});
  AnyView root = update([&](App& app) { return build(*window, app); });
  window_stack_.pop_back();
  window->set_root_view(std::move(root));
  window->draw(*this).clear(element_arena_);
  // Taken now, since moving the window into its slot leaves this pointer null.
  AnyWindowHandle handle = window->handle();
  window_records_.emplace(id, handle);
  if (windows_.put(id, std::move(window))) base::fatal("the slot of a window being opened vanished");
  finish_update();
  return handle;
}

// If the window read entities 1 and 2 before and reads 2 and 3 now, 1 loses the window, 3 gains it
// and 2 is left alone. The caller's set comes back empty.
void App::register_entity_dependents(WindowId window, const std::shared_ptr<WindowInvalidator>& invalidator,
                                     EntityIdSet& reads) {
  EntityIdSet& previous = entity_view_dependents_[window];
  // What the window read before and did not read now no longer redraws it.
  previous.for_each([&](EntityId entity) {
    if (reads.contains(entity)) return;
    if (auto* dependents = entity_dependents_.find(entity)) dependents->erase(window);
  });
  reads.for_each([&](EntityId entity) {
    if (!previous.contains(entity)) entity_dependents_[entity].insert(window, invalidator);
  });
  std::swap(previous, reads);
  reads.clear();
}

std::vector<WindowId> App::entity_dependents(EntityId entity) {
  std::vector<WindowId> windows;
  if (auto* dependents = entity_dependents_.find(entity)) {
    for (const auto& [window, invalidator] : *dependents) windows.push_back(window);
  }
  return windows;
}

std::optional<WindowId> App::entity_window(EntityId entity) {
  WindowId* window = entity_windows_.find(entity);
  return window ? std::optional<WindowId>(*window) : std::nullopt;
}

}  // namespace brix
