// Loading and saving a state.json that holds 50 channels of 200 items each, with a
// downloaded file and a shown count per item: the save as the coordinator runs it (snapshot
// under the state's lock, then the atomic write with its flush to disk) and the load as
// start-up runs it (read, parse, clean-up).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "base/testing/temp_dir.h"
#include "src/core/store/load.h"
#include "src/core/store/save_lock.h"
#include "src/core/store/state.h"

namespace {

using json::UtcTime;
using kivora::State;
namespace store = kivora::store;

constexpr int kChannels = 50;
constexpr int kItemsPerChannel = 200;
constexpr int64_t kMay2024 = 1714521600;

State make_state() {
  State state;
  state.thumb_url = "https://kivora.example/feeds/thumb.json";
  for (int c = 0; c < kChannels; ++c) {
    const std::string key = fmt::format("source-{}:channel-{}", c % 7, c);
    kivora::CachedChannel& channel = state.channels[key];
    channel.url = fmt::format("https://kivora.example/feeds/channel-{}.json", c);
    channel.feed.title = fmt::format("Channel {}: news and pictures", c);
    channel.feed.uuid = fmt::format("6f1c{:04x}-0c1e-4a57-9d3b-5e7a{:08x}", c, c * 7919);
    channel.feed.name = fmt::format("channel-{}", c);
    channel.feed.language = "en";
    channel.feed.aspect_ratio = "16:9";
    for (int t = 0; t < 4; ++t) {
      kivora::ThumbTag& tag = channel.feed.tags.emplace_back();
      tag.name = fmt::format("tag{}", t);
      tag.title = fmt::format("Tag {}", t);
      tag.color = "#3366ff";
    }
    for (int i = 0; i < kItemsPerChannel; ++i) {
      kivora::FeedItem& item = channel.feed.items.emplace_back();
      item.id = fmt::format("channel-{}-item-{}", c, i);
      item.title = fmt::format("Headline {} of channel {}: 市场 rises as rain returns to the valley", i, c);
      item.content_text = fmt::format(
          "The story of item {} in channel {}, told in a few sentences with \"quotes\", a tab\tand a "
          "line break\nso that the writer escapes something in every item.",
          i, c);
      item.external_url = fmt::format("https://news.example.org/{}/{}/article.html", c, i);
      item.date_published = UtcTime{kMay2024 + c * 3600 + i * 60, 0};
      item.image = fmt::format("/images/{}/{}.jpg", c, i);
      item.thumb_url = fmt::format("/images/{}/{}_thumb.jpg", c, i);
      item.aspect_ratio = "16:9";
      item.designer = "ann";
      for (int h = 0; h < 2; ++h) {
        kivora::FeedHotspot& hotspot = item.hotspots.emplace_back();
        hotspot.x = 250 + 500 * h;
        hotspot.y = 400;
        hotspot.title = fmt::format("Spot {}", h);
        hotspot.description = "A short card text.";
      }
      state.files[item.image] =
          kivora::CachedFile{fmt::format("20240501/{:016x}.jpg", uint64_t(c) << 32 | i), UtcTime{kMay2024 + i, 0}};
      state.shown[item.id] = static_cast<uint32_t>(i % 5);
    }
    state.etags[channel.url] = fmt::format("\"{:x}\"", c * 104729);
  }
  state.current = "channel-0-item-0";
  return state;
}

void set_throughput(benchmark::State& bench, size_t bytes) {
  bench.SetBytesProcessed(static_cast<int64_t>(bench.iterations()) * static_cast<int64_t>(bytes));
  bench.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_SnapshotState(benchmark::State& bench) {
  State state = make_state();
  size_t bytes = 0;
  for (auto _ : bench) {
    kivora::StateSnapshot snapshot = store::serialize_state(state);
    bytes = snapshot.bytes.size();
    benchmark::DoNotOptimize(snapshot);
  }
  set_throughput(bench, bytes);
}

void BM_SaveState(benchmark::State& bench) {
  base::testing::TempDir dir;
  store::SaveLock lock(dir / "state.json");
  State state = make_state();
  size_t bytes = 0;
  for (auto _ : bench) {
    kivora::StateSnapshot snapshot = store::serialize_state(state);
    bytes = snapshot.bytes.size();
    lock.save(std::move(snapshot));
  }
  if (lock.last_written() != state.generation) bench.SkipWithError("a snapshot was not written");
  set_throughput(bench, bytes);
}

void BM_LoadState(benchmark::State& bench) {
  base::testing::TempDir dir;
  store::SaveLock lock(dir / "state.json");
  State original = make_state();
  kivora::StateSnapshot snapshot = store::serialize_state(original);
  const size_t bytes = snapshot.bytes.size();
  lock.save(std::move(snapshot));
  for (auto _ : bench) {
    State state = store::load_file(dir / "state.json");
    if (state.channels.size() != kChannels) bench.SkipWithError("the state did not load");
    // Start-up keeps the state; dropping it is not part of the load.
    bench.PauseTiming();
    state = State{};
    bench.ResumeTiming();
  }
  set_throughput(bench, bytes);
}

BENCHMARK(BM_SnapshotState)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveState)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadState)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
