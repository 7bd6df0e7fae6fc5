#include "src/runtime/select.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <numeric>
#include <optional>
#include <random>

#include <asio/bind_cancellation_slot.hpp>
#include <asio/cancellation_signal.hpp>
#include <asio/co_spawn.hpp>
#include <asio/this_coro.hpp>

#include "base/panic.h"
#include "src/runtime/waker.h"

namespace kivora::rt {

namespace {

// Everything here runs on the selecting task's strand: the waits, their completions and the
// cancellation of the select itself.
struct SelectState {
  explicit SelectState(std::size_t count)
      : signals(std::make_unique<asio::cancellation_signal[]>(count)),
        done(count, false),
        remaining(count) {}

  void cancel_others(std::size_t except) {
    for (std::size_t i = 0; i < done.size(); ++i) {
      if (i != except && !done[i]) signals[i].emit(asio::cancellation_type::terminal);
    }
  }

  void wait_ended(std::size_t index, std::exception_ptr error) {
    done[index] = true;
    const bool cancelled = is_cancellation(error);
    if (!winner && !cancelled) {
      winner = index;
      winner_error = error;
      cancel_others(index);
    } else if (error && !cancelled) {
      base::report_panic("a wait that lost a select failed");
    }
    if (--remaining > 0) return;
    if (aborted || !winner) {
      waker->abort();
    } else {
      waker->wake();
    }
  }

  std::unique_ptr<asio::cancellation_signal[]> signals;
  std::vector<bool> done;
  std::size_t remaining;
  std::optional<std::size_t> winner;
  std::exception_ptr winner_error;
  bool aborted = false;
  std::shared_ptr<Waker> waker = std::make_shared<Waker>();
};

std::vector<std::size_t> random_order(std::size_t count) {
  thread_local std::mt19937 random{std::random_device{}()};
  std::vector<std::size_t> order(count);
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), random);
  return order;
}

}  // namespace

Async<std::size_t> select(std::vector<Async<void>> waits) {
  if (waits.empty()) base::fatal("select of no waits");
  auto executor = co_await asio::this_coro::executor;
  auto state = std::make_shared<SelectState>(waits.size());
  // An abort of the selecting task cancels every wait, and still lets them all end first:
  // they may use what the task owns.
  state->waker->on_cancel([raw = state.get()] {
    raw->aborted = true;
    raw->cancel_others(raw->done.size());
  });
  for (std::size_t index : random_order(waits.size())) {
    asio::co_spawn(executor, std::move(waits[index]),
                   asio::bind_cancellation_slot(
                       state->signals[index].slot(), [state, index](std::exception_ptr error) {
                         state->wait_ended(index, error);
                       }));
  }
  co_await park(state->waker);
  if (state->winner_error) std::rethrow_exception(state->winner_error);
  co_return *state->winner;
}

}  // namespace kivora::rt
