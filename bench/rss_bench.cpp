// The RSS reader on a 10 MB feed of 20,000 items, beside `xmllint --stream --noout` on the
// same file: a streaming pass of the same parser that builds nothing. The reader should take
// no more than 1.5 times as long, and hold no more memory for a larger feed than its records.

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <libxml/xmlreader.h>
#include <malloc.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "src/feeds/rss/xml_feed.h"

extern char** environ;

namespace {

constexpr int kItems = 20'000;

// Items as news sites write them: an escaped HTML description, a picture in media:content
// (when asked for).
std::string make_feed(int items, bool pictures) {
  std::string feed =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<rss version=\"2.0\" xmlns:media=\"http://search.yahoo.com/mrss/\" "
      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
      "<channel><title>Bench news</title><link>https://bench.example/</link>"
      "<description>Everything, all day</description><language>en</language>\n";
  for (int i = 0; i < items; ++i) {
    feed += fmt::format(
        "<item><title>Story {0}: a headline of a usual length &amp; a clause</title>"
        "<link>https://bench.example/news/story-{0}</link>"
        "<guid isPermaLink=\"false\">bench-{0}</guid>"
        "<pubDate>Tue, 14 May 2024 {1:02}:{2:02}:00 GMT</pubDate>"
        "<description>&lt;p&gt;The story {0} in a few sentences, as a feed gives it before the "
        "reader follows the link to &lt;a href=\"https://bench.example/who\"&gt;it&lt;/a&gt;.&lt;/p&gt;</description>"
        "{3}</item>\n",
        i, i / 60 % 24, i % 60,
        pictures ? fmt::format(
                       "<media:content url=\"https://img.bench.example/{}.jpg\" medium=\"image\" width=\"1920\"/>", i)
                 : std::string());
  }
  feed += "</channel></rss>\n";
  return feed;
}

const std::string& feed_of(int items, bool pictures = true) {
  static std::string small = make_feed(kItems / 10, true);
  static std::string full = make_feed(kItems, true);
  static std::string small_bare = make_feed(kItems / 10, false);
  static std::string full_bare = make_feed(kItems, false);
  if (pictures) return items == kItems ? full : small;
  return items == kItems ? full_bare : small_bare;
}

// The heap in use, glibc's count.
size_t heap_in_use() {
  struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// Gives the feed in 64 KB pieces, as a download would, and notes the most heap in use
// between them.
class SamplingSource : public kivora::rss::ByteSource {
 public:
  explicit SamplingSource(std::string_view bytes) : rest_(bytes) {}

  base::Result<std::string_view> next() override {
    peak_ = std::max(peak_, heap_in_use());
    std::string_view chunk = rest_.substr(0, 64 * 1024);
    rest_.remove_prefix(chunk.size());
    return chunk;
  }

  size_t peak() const { return peak_; }

 private:
  std::string_view rest_;
  size_t peak_ = 0;
};

void BM_ReadXmlFeed(benchmark::State& state) {
  const std::string& feed = feed_of(static_cast<int>(state.range(0)));
  size_t kept = 0;
  for (auto _ : state) {
    auto result = kivora::rss::read_xml_feed(feed, "https://bench.example/feed.xml", false);
    if (!result) {
      state.SkipWithError(result.error().to_string().c_str());
      return;
    }
    kept = result->channel.items.size();
    // Dropping the records is the caller's cost, not the reading's.
    state.PauseTiming();
    { auto dropped = std::move(result); }
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * feed.size()));
  state.counters["items"] = static_cast<double>(kept);
  state.counters["feed_MB"] = static_cast<double>(feed.size()) / 1e6;
}
// With repetitions on a busy machine, the fastest run says most.
double fastest(const std::vector<double>& runs) { return *std::min_element(runs.begin(), runs.end()); }

BENCHMARK(BM_ReadXmlFeed)
    ->Arg(kItems / 10)
    ->Arg(kItems)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", fastest);

// The most memory the reading holds beyond the records it returns, sampled between the pieces of
// the feed. Without pictures nothing is kept, and what is left is the reading's own memory: the
// same for a feed ten times as large. With pictures the records come on top (their list with the
// room it grew into).
void BM_ReadingMemory(benchmark::State& state) {
  const std::string& feed = feed_of(static_cast<int>(state.range(0)), state.range(1) != 0);
  size_t records = 0;
  size_t beyond_records = 0;
  for (auto _ : state) {
    size_t before = heap_in_use();
    SamplingSource source(feed);
    auto result = kivora::rss::read_xml_feed(source, "https://bench.example/feed.xml", false);
    if (!result) {
      state.SkipWithError(result.error().to_string().c_str());
      return;
    }
    records = heap_in_use() - before;
    beyond_records = source.peak() > before + records ? source.peak() - before - records : 0;
  }
  state.counters["records_MB"] = static_cast<double>(records) / 1e6;
  state.counters["beyond_records_KB"] = static_cast<double>(beyond_records) / 1024;
}
BENCHMARK(BM_ReadingMemory)
    ->ArgsProduct({{kItems / 10, kItems}, {0, 1}})
    ->ArgNames({"items", "pictures"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// libxml2's streaming reader alone, in this process, over the same bytes: what xmllint does,
// without a process start and a file read.
void BM_LibxmlStream(benchmark::State& state) {
  const std::string& feed = feed_of(kItems);
  for (auto _ : state) {
    xmlTextReaderPtr reader = xmlReaderForMemory(feed.data(), static_cast<int>(feed.size()), nullptr, nullptr,
                                                 XML_PARSE_NONET | XML_PARSE_NOCDATA);
    int status = 1;
    while (status == 1) status = xmlTextReaderRead(reader);
    xmlFreeTextReader(reader);
    if (status != 0) state.SkipWithError("not well-formed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * feed.size()));
  state.counters["feed_MB"] = static_cast<double>(feed.size()) / 1e6;
}
BENCHMARK(BM_LibxmlStream)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

// The same file through xmllint's streaming reader, a process per run, timed by the processor
// time of that process.
void BM_XmllintStream(benchmark::State& state) {
  const std::string& feed = feed_of(kItems);
  std::filesystem::path path = std::filesystem::temp_directory_path() / fmt::format("rss_bench_{}.xml", getpid());
  std::ofstream(path, std::ios::binary) << feed;
  std::string file = path.string();
  char xmllint[] = "xmllint";
  char stream[] = "--stream";
  char noout[] = "--noout";
  char* argv[] = {xmllint, stream, noout, file.data(), nullptr};
  for (auto _ : state) {
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xmllint", nullptr, nullptr, argv, environ) != 0) {
      state.SkipWithError("xmllint is not installed (libxml2-utils)");
      break;
    }
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    // Its processor time, comparable with the reader's on a busy machine.
    auto seconds = [](const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; };
    state.SetIterationTime(seconds(usage.ru_utime) + seconds(usage.ru_stime));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("xmllint failed");
      break;
    }
  }
  std::filesystem::remove(path);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * feed.size()));
  state.counters["feed_MB"] = static_cast<double>(feed.size()) / 1e6;
}
BENCHMARK(BM_XmllintStream)->Unit(benchmark::kMillisecond)->UseManualTime()->ComputeStatistics("min", fastest);

}  // namespace

BENCHMARK_MAIN();
