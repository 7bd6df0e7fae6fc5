// The framework core's hot paths: entities created, updated and dropped through the entity
// map, and tiny tasks spawned and completed through the executors and the main-thread queue.
#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>
#include <vector>

#include "framework/app/entity_map.h"
#include "framework/platform/test_dispatcher.h"
#include "framework/scheduler/async.h"
#include "framework/scheduler/executor.h"

namespace brix {
namespace {

struct Counter {
  int64_t value = 0;
};

using Clock = std::chrono::steady_clock;

double ns_per(Clock::duration elapsed, int64_t count) {
  return std::chrono::duration<double, std::nano>(elapsed).count() / static_cast<double>(count);
}

// Creates N entities, updates each once through a lease, drops every handle and lets the
// map take the values back, as the App's flush does.
void BM_EntityCreateUpdateDrop(benchmark::State& state) {
  const int64_t count = state.range(0);
  double create_ns = 0, update_ns = 0, drop_ns = 0;
  for (auto _ : state) {
    EntityMap map;
    std::vector<std::optional<Entity<Counter>>> entities;
    entities.reserve(count);

    Clock::time_point start = Clock::now();
    for (int64_t i = 0; i < count; ++i) entities.emplace_back(map.insert(map.reserve<Counter>(), Counter{i}));
    Clock::time_point created = Clock::now();
    for (auto& entity : entities) {
      Lease lease = map.lease(*entity);
      ++lease.get<Counter>().value;
      map.end_lease(std::move(lease));
    }
    Clock::time_point updated = Clock::now();
    for (auto& entity : entities) entity.reset();
    benchmark::DoNotOptimize(map.take_dropped().size());
    Clock::time_point dropped = Clock::now();

    create_ns += ns_per(created - start, count);
    update_ns += ns_per(updated - created, count);
    drop_ns += ns_per(dropped - updated, count);
  }
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["create_ns"] = benchmark::Counter(create_ns, benchmark::Counter::kAvgIterations);
  state.counters["update_ns"] = benchmark::Counter(update_ns, benchmark::Counter::kAvgIterations);
  state.counters["drop_ns"] = benchmark::Counter(drop_ns, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_EntityCreateUpdateDrop)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// Clones and drops one strong handle: the count table's shared and upgradable locks.
void BM_EntityHandleCloneDrop(benchmark::State& state) {
  EntityMap map;
  Entity<Counter> entity = map.insert(map.reserve<Counter>(), Counter{});
  for (auto _ : state) {
    Entity<Counter> clone = entity;
    benchmark::DoNotOptimize(clone);
  }
}
BENCHMARK(BM_EntityHandleCloneDrop);

auto tiny_work() {
  return poll_fn([](const Waker&) { return Poll<int>(1); });
}

// Spawns N tiny tasks on the main thread's executor, runs the main-thread queue until they
// are done, and takes every output.
void BM_ForegroundSpawnComplete(benchmark::State& state) {
  const int64_t count = state.range(0);
  auto dispatcher = std::make_shared<TestDispatcher>();
  ForegroundExecutor foreground(dispatcher);
  for (auto _ : state) {
    std::vector<Task<int>> tasks;
    tasks.reserve(count);
    for (int64_t i = 0; i < count; ++i) tasks.push_back(foreground.spawn(tiny_work()));
    dispatcher->run_until_parked();
    int64_t sum = 0;
    for (Task<int>& task : tasks) sum += *task.poll(Waker::noop());
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["ns_per_task"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ForegroundSpawnComplete)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// The same through the background executor's queue.
void BM_BackgroundSpawnComplete(benchmark::State& state) {
  const int64_t count = state.range(0);
  auto dispatcher = std::make_shared<TestDispatcher>();
  BackgroundExecutor background(dispatcher);
  for (auto _ : state) {
    std::vector<Task<int>> tasks;
    tasks.reserve(count);
    for (int64_t i = 0; i < count; ++i) tasks.push_back(background.spawn(tiny_work()));
    dispatcher->run_until_parked();
    int64_t sum = 0;
    for (Task<int>& task : tasks) sum += *task.poll(Waker::noop());
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["ns_per_task"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BackgroundSpawnComplete)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

Async<int> tiny_coroutine() { co_return 1; }

// Tiny coroutines on the main thread's executor, detached.
void BM_ForegroundCoroutineSpawnComplete(benchmark::State& state) {
  const int64_t count = state.range(0);
  auto dispatcher = std::make_shared<TestDispatcher>();
  ForegroundExecutor foreground(dispatcher);
  for (auto _ : state) {
    for (int64_t i = 0; i < count; ++i) foreground.spawn(tiny_coroutine()).detach();
    dispatcher->run_until_parked();
  }
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["ns_per_task"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ForegroundCoroutineSpawnComplete)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brix

BENCHMARK_MAIN();
