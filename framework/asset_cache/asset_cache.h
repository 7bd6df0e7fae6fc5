#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "base/borrow_cell.h"
#include "base/log.h"
#include "framework/app/app.h"
#include "framework/app/async_context.h"
#include "framework/app/entity_id_table.h"
#include "framework/scheduler/async.h"
#include "framework/scheduler/future.h"
#include "framework/scheduler/task.h"
#include "framework/window/window.h"

namespace brix {

inline constexpr const char* kAssetCacheLog = "brix::asset_cache";

// The views that asked for a load still running; each is notified once when it ends.
struct AssetLoadPending {
  EntityIdSet waiting;
};

// A load's state: pending, or its output (a failure is an output like any other). Main thread
// only; the borrow flag only catches re-entrance.
template <class Output>
using AssetLoadCell = base::BorrowCell<std::variant<AssetLoadPending, Output>>;

// The cache's one entry for an asset type and source. It holds the only strong reference to
// the cell; dropping it cancels the completion, and with it the load.
template <class Output>
struct AssetCacheEntry {
  Task<void> completion;
  std::shared_ptr<AssetLoadCell<Output>> cell;
};

namespace detail {
[[noreturn]] void asset_load_completed_twice();
}

// Loads that a view asks for while it renders: started on the background executor, their
// output kept in the entry and handed out to every later request, the waiting views notified
// on the main thread, inside an App update, when it arrives.
class AssetCache {
 public:
  // Starts the load (a future of the output) on the background executor, and its completion
  // on the main thread.
  template <Future F>
  static AssetCacheEntry<typename F::Output> spawn_load(App& app, F load) {
    using Output = typename F::Output;
    auto cell = std::make_shared<AssetLoadCell<Output>>(AssetLoadPending{});
    Task<Output> background = app.background_executor().spawn(std::move(load));
    Task<void> completion = app.foreground_executor().spawn(
        poll_load<Output>(std::move(background), std::weak_ptr<AssetLoadCell<Output>>(cell), app.to_async()));
    return AssetCacheEntry<Output>{std::move(completion), std::move(cell)};
  }

  // The output once the load has ended; until then nothing, and the view being rendered is
  // notified when it ends.
  template <class Output>
  static std::optional<Output> use_load(const AssetCacheEntry<Output>& entry, const Window& window) {
    auto state = entry.cell->borrow_mut();
    if (auto* pending = std::get_if<AssetLoadPending>(&*state)) {
      pending->waiting.insert(window.current_view());
      window.depend_on_this_frame();
      return std::nullopt;
    }
    return std::get<Output>(*state);
  }

  // The load, logging its output when `failure_text(output)` names a failure. Logged on the
  // thread that ran the load.
  template <Future F, class FailureText>
  static auto log_load_failure(F load, FailureText failure_text) {
    using Output = typename F::Output;
    return poll_fn([load = std::move(load), failure_text = std::move(failure_text)](const Waker& waker) mutable {
      Poll<Output> output = load.poll(waker);
      if (output) {
        if (std::optional<std::string> failure = failure_text(*output))
          LOG_ERROR(kAssetCacheLog, "Failed to load asset: {}", *failure);
      }
      return output;
    });
  }

 private:
  // Waits for the load on the main thread, stores its output (before any view is notified,
  // so that a view redrawn for the notification finds it) and notifies the waiting views.
  template <class Output>
  static Async<void> poll_load(Task<Output> load, std::weak_ptr<AssetLoadCell<Output>> weak_cell, AsyncApp app) {
    Output output = co_await std::move(load);
    std::shared_ptr<AssetLoadCell<Output>> cell = weak_cell.lock();
    if (!cell) co_return;  // the entry was dropped
    EntityIdSet waiting;
    {
      auto state = cell->borrow_mut();
      auto* pending = std::get_if<AssetLoadPending>(&*state);
      if (pending == nullptr) detail::asset_load_completed_twice();
      waiting = std::move(pending->waiting);
      *state = std::move(output);
    }
    app.update([&waiting](App& app) { waiting.for_each([&app](EntityId view) { app.notify(view); }); });
  }
};

}  // namespace brix
