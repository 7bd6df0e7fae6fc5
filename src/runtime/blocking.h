#pragma once

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "base/result.h"
#include "base/unique_function.h"
#include "src/runtime/async.h"

namespace kivora::rt {

namespace detail {
Async<base::Result<void>> run_blocking(base::UniqueFunction<void()> job);
}

// Runs the job on the blocking pool and waits for its value, so that no worker thread waits
// for the disk or a slow library. An exception in the job is reported as a panic and gives the
// error "blocking task panicked: {}"; a job the stopping run time no longer takes gives
// "blocking task was cancelled" (of kind rt::Cancelled). An abort of the waiting task abandons
// the job's value; the job itself runs to its end.
template <class F>
Async<base::Result<std::invoke_result_t<F&>>> spawn_blocking(F job) {
  using R = std::invoke_result_t<F&>;
  if constexpr (std::is_void_v<R>) {
    base::UniqueFunction<void()> run = std::move(job);
    co_return co_await detail::run_blocking(std::move(run));
  } else {
    auto out = std::make_shared<std::optional<R>>();
    base::UniqueFunction<void()> fill = [job = std::move(job), out]() mutable {
      out->emplace(job());
    };
    base::Result<void> ran = co_await detail::run_blocking(std::move(fill));
    if (!ran.ok()) co_return std::move(ran).error();
    co_return std::move(**out);
  }
}

}  // namespace kivora::rt
