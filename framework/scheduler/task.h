#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>

#include "framework/scheduler/future.h"
#include "framework/scheduler/task_cell.h"
#include "framework/support/any_box.h"

namespace brix {

template <class T>
class Task;
template <class T>
class RendezvousTask;

namespace detail {

[[noreturn]] void task_contract_broken(std::string_view message);

// The shared slot through which a task created elsewhere reaches its receiver.
template <class T>
struct RendezvousCell {
  struct Waiting {
    std::optional<Waker> waker;
  };
  struct Delivered {
    Task<T> task;
  };
  struct Dropped {};
  struct Detached {};
  struct Consumed {};

  std::mutex mutex;
  std::variant<Waiting, Delivered, Dropped, Detached, Consumed> slot{Waiting{}};
};

// The receiving side of a rendezvous cell; dropping it closes the cell.
template <class T>
class RendezvousReceiver {
 public:
  explicit RendezvousReceiver(std::shared_ptr<RendezvousCell<T>> cell) : cell_(std::move(cell)) {}
  RendezvousReceiver(RendezvousReceiver&&) noexcept = default;
  RendezvousReceiver& operator=(RendezvousReceiver&& other) noexcept {
    RendezvousReceiver old(std::move(*this));
    cell_ = std::move(other.cell_);
    return *this;
  }
  ~RendezvousReceiver() { close(); }

  RendezvousCell<T>& cell() { return *cell_; }

  // RendezvousCell::close: what dropping a rendezvous task does to its cell.
  void close() {
    if (!cell_) return;
    std::shared_ptr<RendezvousCell<T>> cell = std::move(cell_);
    std::unique_lock lock(cell->mutex);
    if (auto* waiting = std::get_if<typename RendezvousCell<T>::Waiting>(&cell->slot)) {
      std::optional<Waker> dropped = std::move(waiting->waker);  // not woken
      cell->slot = typename RendezvousCell<T>::Dropped{};
    } else if (auto* delivered = std::get_if<typename RendezvousCell<T>::Delivered>(&cell->slot)) {
      Task<T> cancelled = std::move(delivered->task);
      cell->slot = typename RendezvousCell<T>::Dropped{};
      lock.unlock();
    }
  }

  void detach() {
    std::shared_ptr<RendezvousCell<T>> cell = std::move(cell_);
    std::unique_lock lock(cell->mutex);
    auto previous = std::exchange(cell->slot, typename RendezvousCell<T>::Detached{});
    if (std::holds_alternative<typename RendezvousCell<T>::Waiting>(previous)) return;  // waker dropped unwoken
    auto* delivered = std::get_if<typename RendezvousCell<T>::Delivered>(&previous);
    if (delivered == nullptr) {
      task_contract_broken(
          "internal error: entered unreachable code: a rendezvous task was detached after its receiver was consumed");
    }
    cell->slot = typename RendezvousCell<T>::Consumed{};
    lock.unlock();
    std::move(delivered->task).detach();
  }

 private:
  std::shared_ptr<RendezvousCell<T>> cell_;
};

}  // namespace detail

// The handle of a unit of asynchronous work, itself a future of the work's output.
// Dropping it cancels the work; detaching lets the work run to its end unobserved.
template <class T = void>
class [[nodiscard]] Task {
 public:
  using Output = OutputOf<T>;

  // A task whose output is already there; allocates nothing.
  static Task ready(Output value) {
    Task task;
    task.kind_.template emplace<Ready>(Ready{std::move(value)});
    return task;
  }
  static Task ready() requires std::is_void_v<T> { return ready(Unit{}); }

  // A task whose real task is created later, usually on another thread, and delivered
  // through the returned sender.
  static std::pair<Task, RendezvousTask<T>> rendezvous();

  explicit Task(TaskHandle<Output> handle) : kind_(std::move(handle)) {}

  // A task over one whose output is boxed; the box is opened on the way out.
  static Task erased(Task<AnyBox> inner) {
    Task task;
    task.kind_.template emplace<Erased>(std::make_unique<Task<AnyBox>>(std::move(inner)));
    return task;
  }

  Task(Task&&) noexcept = default;
  Task& operator=(Task&&) noexcept = default;

  Poll<Output> poll(const Waker& waker);

  // The work goes on; nobody will receive its output.
  void detach() &&;

 private:
  template <class>
  friend class Task;
  friend struct detail::RendezvousCell<T>;

  struct Ready {
    std::optional<Output> value;
  };
  using Erased = std::unique_ptr<Task<AnyBox>>;
  using Rendezvous = detail::RendezvousReceiver<T>;

  Task() = default;

  std::variant<Ready, TaskHandle<Output>, Erased, Rendezvous> kind_;
};

// The delivering side of a rendezvous task.
template <class T>
class RendezvousTask {
 public:
  explicit RendezvousTask(std::shared_ptr<detail::RendezvousCell<T>> cell) : cell_(std::move(cell)) {}

  // Hands the real task to the receiver, once. A receiver dropped meanwhile cancels it; a
  // detached one lets it run unobserved.
  void deliver(Task<T> task) &&;

 private:
  std::shared_ptr<detail::RendezvousCell<T>> cell_;
};

template <class T>
std::pair<Task<T>, RendezvousTask<T>> Task<T>::rendezvous() {
  auto cell = std::make_shared<detail::RendezvousCell<T>>();
  Task task;
  task.kind_.template emplace<Rendezvous>(cell);
  return {std::move(task), RendezvousTask<T>(std::move(cell))};
}

template <class T>
Poll<typename Task<T>::Output> Task<T>::poll(const Waker& waker) {
  for (;;) {
    if (auto* ready = std::get_if<Ready>(&kind_)) {
      if (!ready->value) detail::task_contract_broken("Task polled after completion");
      return std::exchange(ready->value, std::nullopt);
    }
    if (auto* handle = std::get_if<TaskHandle<Output>>(&kind_)) return handle->poll(waker);
    if (auto* erased = std::get_if<Erased>(&kind_)) {
      Poll<AnyBox> boxed = (*erased)->poll(waker);
      if (!boxed) return std::nullopt;
      if constexpr (std::is_same_v<Output, AnyBox>) {
        return boxed;
      } else {
        std::optional<Output> value = std::move(*boxed).template take<Output>();
        if (!value) detail::task_contract_broken("Task::poll: downcast type mismatch");
        return value;
      }
    }
    using Cell = detail::RendezvousCell<T>;
    Cell& cell = std::get<Rendezvous>(kind_).cell();
    std::unique_lock lock(cell.mutex);
    auto previous = std::exchange(cell.slot, typename Cell::Consumed{});
    if (std::holds_alternative<typename Cell::Waiting>(previous)) {
      cell.slot = typename Cell::Waiting{waker};
      lock.unlock();
      return std::nullopt;
    }
    auto* delivered = std::get_if<typename Cell::Delivered>(&previous);
    if (delivered == nullptr) {
      detail::task_contract_broken(
          "internal error: entered unreachable code: a rendezvous task was polled after its receiver was consumed");
    }
    lock.unlock();
    // This task becomes the delivered one and is polled again, which follows a delivered
    // rendezvous task in the same poll.
    kind_ = std::move(delivered->task.kind_);
  }
}

template <class T>
void Task<T>::detach() && {
  if (auto* ready = std::get_if<Ready>(&kind_)) {
    ready->value.reset();
  } else if (auto* handle = std::get_if<TaskHandle<Output>>(&kind_)) {
    std::move(*handle).detach();
  } else if (auto* erased = std::get_if<Erased>(&kind_)) {
    std::move(**erased).detach();
  } else {
    std::get<Rendezvous>(kind_).detach();
  }
}

template <class T>
void RendezvousTask<T>::deliver(Task<T> task) && {
  using Cell = detail::RendezvousCell<T>;
  std::shared_ptr<Cell> cell = std::move(cell_);
  std::unique_lock lock(cell->mutex);
  auto previous = std::exchange(cell->slot, typename Cell::Delivered{std::move(task)});
  if (auto* waiting = std::get_if<typename Cell::Waiting>(&previous)) {
    lock.unlock();
    if (waiting->waker) std::move(*waiting->waker).wake();
    return;
  }
  if (std::holds_alternative<typename Cell::Dropped>(previous) ||
      std::holds_alternative<typename Cell::Detached>(previous)) {
    bool detach = std::holds_alternative<typename Cell::Detached>(previous);
    auto stored = std::exchange(cell->slot, std::move(previous));
    lock.unlock();
    auto* delivered = std::get_if<typename Cell::Delivered>(&stored);
    if (delivered == nullptr) {
      detail::task_contract_broken("internal error: entered unreachable code: the delivered task was just stored");
    }
    if (detach) {
      std::move(delivered->task).detach();
    }
    return;  // otherwise the task is dropped here, which cancels it
  }
  detail::task_contract_broken("internal error: entered unreachable code: a rendezvous task was delivered twice");
}

}  // namespace brix
