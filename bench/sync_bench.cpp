// A refresh with nothing new: 20 channels of 100 items, every image already in the cache,
// every feed answering 304, on the loopback. The feed server runs in a child process, so that
// the CPU time measured is the refresh's alone.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <httplib.h>

#include "base/testing/temp_dir.h"
#include "src/app/sync_refresh/sync_refresh.h"
#include "src/core/store/save_lock.h"
#include "src/runtime/runtime.h"

namespace {

namespace fs = std::filesystem;
using namespace kivora;

constexpr int kChannels = 20;
constexpr int kItems = 100;
constexpr const char* kTag = "\"unchanged\"";

// Forks a server that answers every conditional GET with 304; returns its pid and port.
std::pair<pid_t, int> start_server() {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) std::abort();
  const pid_t pid = fork();
  if (pid == 0) {
    httplib::Server server;
    server.Get(R"(/.*)", [](const httplib::Request& request, httplib::Response& response) {
      response.set_header("ETag", kTag);
      response.status = request.get_header_value("If-None-Match") == kTag ? 304 : 500;
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    if (write(pipe_fds[1], &port, sizeof port) != sizeof port) _exit(1);
    server.listen_after_bind();
    _exit(0);
  }
  int port = 0;
  if (read(pipe_fds[0], &port, sizeof port) != sizeof port) std::abort();
  close(pipe_fds[0]);
  close(pipe_fds[1]);
  return {pid, port};
}

std::chrono::microseconds process_cpu() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto micros = [](const timeval& t) { return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec); };
  return micros(usage.ru_utime) + micros(usage.ru_stime);
}

// The cached file of an image address, written to disk and listed in the state.
void cache_image(State& state, const fs::path& cache, const std::string& url, int n) {
  const std::string name = fmt::format("20260101/{}.png", n);
  std::ofstream(cache / name) << "png";
  state.files[url] = CachedFile{name, json::UtcTime{1767225600, 0}};
}

State cached_state(const std::string& site, const fs::path& cache, Config& config) {
  State state;
  state.thumb.emplace();
  state.thumb_url = site + "/feeds/thumb.json";
  state.etags[state.thumb_url] = kTag;
  ThumbSource& source = state.thumb->sources().emplace_back();
  source.name = "bench";
  ThumbDesigner& designer = source.designers.emplace_back();
  designer.name = "bench";
  int n = 0;
  for (int c = 0; c < kChannels; ++c) {
    const std::string uuid = fmt::format("channel-{}", c);
    const std::string url = fmt::format("{}/feeds/channels/{}.json", site, uuid);
    ThumbChannel& listed = designer.channels.emplace_back();
    listed.uuid = uuid;
    listed.feed_url = url;
    config.subscriptions.push_back(uuid);

    CachedChannel channel{url, {}};
    channel.feed.uuid = uuid;
    channel.feed.favicon = fmt::format("{}/favicon/{}.png", site, uuid);
    cache_image(state, cache, *channel.feed.favicon, n++);
    for (int i = 0; i < kItems; ++i) {
      FeedItem& item = channel.feed.items.emplace_back();
      item.id = fmt::format("{}-{}", uuid, i);
      item.title = "An item of the benchmark";
      item.content_text = "The news that goes with the picture, a sentence or two long.";
      item.date_published = json::UtcTime{1767225600 - i * 3600, 0};
      item.aspect_ratio = "16:9";
      item.image = fmt::format("/images/{}.png", item.id);
      item.thumb_url = fmt::format("/images/thumbs/{}.png", item.id);
      cache_image(state, cache, item.image, n++);
      cache_image(state, cache, item.thumb_url, n++);
    }
    state.etags[url] = kTag;
    state.channels.emplace(uuid, std::move(channel));
  }
  return state;
}

void BM_RefreshAllUnchanged(benchmark::State& bench) {
  const auto [server, port] = start_server();
  const std::string site = fmt::format("http://127.0.0.1:{}", port);
  const base::testing::TempDir root;
  const fs::path cache = root / "cache";
  fs::create_directories(cache / "20260101");

  Config config;
  config.site_url = site;
  config.language = Language::English;
  config.designer = "bench";
  auto state = std::make_shared<base::Locked<State>>(cached_state(site, cache, config));
  auto runtime = rt::Runtime::create().take();
  net::NetClients net = net::make_net_clients(6, nullptr).take();
  sync::SyncPlace place{cache, std::make_shared<store::SaveLock>(root / "state.json"), nullptr, {}};
  auto generation = std::make_shared<std::atomic<uint64_t>>(0);

  double cpu_ms = 0;
  for (auto _ : bench) {
    const auto cpu_before = process_cpu();
    const uint64_t id = generation->fetch_add(1) + 1;
    app::RefreshRequest request{config, net, state, generation, [](bool) {}, id};
    app::RefreshSummary summary = runtime->handle().block_on(sync::sync_refresh(std::move(request), place)).take();
    cpu_ms += std::chrono::duration<double, std::milli>(process_cpu() - cpu_before).count();
    if (summary.feeds_ok != kChannels + 1 || summary.images != 0) bench.SkipWithError("the refresh did work");
  }
  bench.counters["cpu_ms"] = benchmark::Counter(cpu_ms, benchmark::Counter::kAvgIterations);

  runtime->shutdown();
  kill(server, SIGTERM);
  waitpid(server, nullptr, 0);
}
BENCHMARK(BM_RefreshAllUnchanged)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
