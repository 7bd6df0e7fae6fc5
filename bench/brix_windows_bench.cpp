// Latency of main-thread task dispatch through the platform: from the dispatch on another
// thread to the task's run on the main thread, while a flood of 100,000 tasks is queued.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "framework_windows/platform.h"
#include "framework_windows/testing/runnables.h"
#include "host/win/message_loop.h"
#include "host/win/window_system.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kFlood = 100'000;

std::unique_ptr<brix_windows::WindowsPlatform> make_platform() {
  (void)host::win::use_window_system(host::win::WindowSystem::headless);
  auto platform = brix_windows::WindowsPlatform::create(true);
  if (!platform.ok()) return nullptr;
  return std::move(platform).take();
}

// Runs the main thread's loop until `done` tasks have run.
void pump_until(const std::atomic<size_t>& ran, size_t done) {
  host::win::Message message;
  while (ran.load(std::memory_order_relaxed) < done && host::win::get_message(message)) {
    host::win::dispatch_message(message);
  }
}

void report(benchmark::State& state, std::vector<double>& latencies_us) {
  std::sort(latencies_us.begin(), latencies_us.end());
  auto at = [&](double q) { return latencies_us[static_cast<size_t>(q * static_cast<double>(latencies_us.size() - 1))]; };
  state.counters["p50_us"] = at(0.50);
  state.counters["p99_us"] = at(0.99);
  state.counters["max_us"] = latencies_us.back();
}

void BM_MainThreadDispatchFlood(benchmark::State& state) {
  auto platform = make_platform();
  if (!platform) return state.SkipWithError("no platform");
  auto dispatcher = platform->dispatcher();
  std::vector<Clock::time_point> sent(kFlood);
  std::vector<double> latencies_us(kFlood);
  for (auto _ : state) {
    std::atomic<size_t> ran{0};
    std::thread producer([&] {
      for (size_t i = 0; i < kFlood; ++i) {
        sent[i] = Clock::now();
        dispatcher->dispatch_on_main_thread(brix_windows::testing::runnable_of([&, i] {
                                              latencies_us[i] =
                                                  std::chrono::duration<double, std::micro>(Clock::now() - sent[i]).count();
                                              ran.fetch_add(1, std::memory_order_relaxed);
                                            }),
                                            brix::Priority::Medium);
      }
    });
    pump_until(ran, kFlood);
    producer.join();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kFlood));
  report(state, latencies_us);
}
BENCHMARK(BM_MainThreadDispatchFlood)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// One task at a time from another thread: the cost of a wake from idle.
void BM_MainThreadDispatchFromIdle(benchmark::State& state) {
  auto platform = make_platform();
  if (!platform) return state.SkipWithError("no platform");
  auto dispatcher = platform->dispatcher();
  std::vector<double> latencies_us;
  for (auto _ : state) {
    std::atomic<size_t> ran{0};
    Clock::time_point sent;
    double latency = 0;
    std::thread producer([&] {
      sent = Clock::now();
      dispatcher->dispatch_on_main_thread(brix_windows::testing::runnable_of([&] {
                                            latency = std::chrono::duration<double, std::micro>(Clock::now() - sent).count();
                                            ran.store(1);
                                          }),
                                          brix::Priority::Medium);
    });
    pump_until(ran, 1);
    producer.join();
    latencies_us.push_back(latency);
  }
  report(state, latencies_us);
}
BENCHMARK(BM_MainThreadDispatchFromIdle)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
