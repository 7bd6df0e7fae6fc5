// Image downloads into the cache: 200 images of 500 KB from a loopback server, by
// download_image with the limiter at 4 and at 8, beside curl fetching the same files with
// --parallel --parallel-max 4 and 8. Each run writes into a fresh folder. The resident size is
// sampled while a run lasts: what it grows by must not depend on the number of images, since
// each body goes to disk as it arrives.

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <httplib.h>

#include "base/testing/temp_dir.h"
#include "src/feeds/fetch/image_download.h"
#include "src/runtime/runtime.h"
#include "src/service/net/net_clients.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace net = kivora::net;
namespace rt = kivora::rt;
using base::testing::TempDir;

constexpr size_t kImageBytes = 500 * 1000;
constexpr int kMostImages = 200;

// cpp-httplib listens with a backlog of 5, which drops the connections of a burst beyond it
// until their retransmit a second later; servers in use take far more. The listening socket
// of the port is told a larger one.
void widen_backlog(int port) {
  for (int fd = 3; fd < 1024; ++fd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    int listening = 0;
    socklen_t flag_length = sizeof listening;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 || address.sin_family != AF_INET ||
        ntohs(address.sin_port) != port || ::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &flag_length) != 0 ||
        !listening) {
      continue;
    }
    ::listen(fd, SOMAXCONN);
  }
}

// JPEG files in a temporary folder, served over HTTP/1.1 with kept connections by a child
// process, so that the server's memory is not counted with the downloader's.
class ImageServer {
 public:
  ImageServer() {
    std::string bytes(kImageBytes, '\0');
    for (int i = 0; i < kMostImages; ++i) {
      for (size_t b = 0; b < bytes.size(); ++b) bytes[b] = static_cast<char>((b * 131 + i * 7) >> 3);
      bytes.replace(0, 3, "\xff\xd8\xff");
      std::ofstream(files_ / name(i), std::ios::binary) << bytes;
    }
    int port_pipe[2];
    if (::pipe(port_pipe) != 0) throw std::runtime_error("pipe");
    // Forked before the first benchmark starts a thread.
    server_ = ::fork();
    if (server_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      httplib::Server server;
      server.set_mount_point("/", files_.path().string());
      server.set_keep_alive_max_count(1000);
      const int port = server.bind_to_any_port("127.0.0.1");
      widen_backlog(port);
      if (::write(port_pipe[1], &port, sizeof port) != sizeof port) ::_exit(1);
      server.listen_after_bind();
      ::_exit(0);
    }
    if (server_ < 0 || ::read(port_pipe[0], &port_, sizeof port_) != sizeof port_ || port_ <= 0) {
      throw std::runtime_error("image server did not start");
    }
    ::close(port_pipe[0]);
    ::close(port_pipe[1]);
  }
  ~ImageServer() {
    ::kill(server_, SIGTERM);
    ::waitpid(server_, nullptr, 0);
  }

  static std::string name(int i) { return fmt::format("image-{:03}.jpg", i); }
  std::string url(int i) const { return fmt::format("http://127.0.0.1:{}/{}", port_, name(i)); }

 private:
  TempDir files_;
  pid_t server_ = -1;
  int port_ = 0;
};

ImageServer& image_server() {
  static ImageServer server;
  return server;
}

size_t resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

// The largest resident size seen while it lives.
class ResidentPeak {
 public:
  ResidentPeak()
      : thread_([this] {
          while (!stop_) {
            peak_ = std::max<size_t>(peak_, resident_bytes());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
        }) {}
  size_t stop() {
    stop_ = true;
    thread_.join();
    return std::max<size_t>(peak_, resident_bytes());
  }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<size_t> peak_{0};
  std::thread thread_;
};

rt::Async<int> download_all(fs::path cache, net::NetClients clients, int images) {
  std::vector<rt::JoinHandle<net::ImageDownload>> tasks;
  for (int i = 0; i < images; ++i) {
    const std::string url = image_server().url(i);
    tasks.push_back(rt::spawn(
        net::download_image_into(cache, clients, url, url, net::FetchPriority{1, 0, 0}, net::ImageTag::Wallpaper)));
  }
  int failed = 0;
  for (auto& task : tasks) {
    auto done = co_await task.join();
    if (!done.ok() || !done->file.ok()) ++failed;
  }
  co_return failed;
}

void report(benchmark::State& state, int images, size_t growth) {
  state.SetItemsProcessed(state.iterations() * images);
  state.SetBytesProcessed(state.iterations() * images * static_cast<int64_t>(kImageBytes));
  state.counters["rss_growth_MiB"] = static_cast<double>(growth) / (1024.0 * 1024.0);
}

void BM_DownloadImage(benchmark::State& state) {
  const auto concurrency = static_cast<uint32_t>(state.range(0));
  const auto images = static_cast<int>(state.range(1));
  image_server();
  auto runtime = rt::Runtime::create().take();
  auto clients = net::make_net_clients(concurrency, nullptr).take();
  TempDir root;
  size_t growth = 0;
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path cache = root / std::to_string(run++);
    const size_t before = resident_bytes();
    ResidentPeak peak;
    state.ResumeTiming();
    const int failed = runtime->handle().block_on(download_all(cache, clients, images)).take();
    state.PauseTiming();
    const size_t top = peak.stop();
    growth = std::max(growth, top - std::min(before, top));
    if (failed != 0) state.SkipWithError(fmt::format("{} downloads failed", failed).c_str());
    fs::remove_all(cache);
    state.ResumeTiming();
  }
  report(state, images, growth);
}
BENCHMARK(BM_DownloadImage)
    ->ArgNames({"concurrency", "images"})
    ->ArgsProduct({{4, 8}, {50, kMostImages}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// curl as the yardstick: one process, its own connection reuse, the same files and folder.
void BM_Curl(benchmark::State& state) {
  const auto concurrency = state.range(0);
  const auto images = static_cast<int>(state.range(1));
  image_server();
  TempDir root;
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path out = root / std::to_string(run++);
    fs::create_directories(out);
    const fs::path config = root / "curl.config";
    {
      std::ofstream lines(config);
      for (int i = 0; i < images; ++i) {
        lines << "url = \"" << image_server().url(i) << "\"\n"
              << "output = \"" << (out / ImageServer::name(i)).string() << "\"\n";
      }
    }
    const std::string parallel_max = std::to_string(concurrency);
    const std::string config_path = config.string();
    std::vector<char*> argv;
    for (const char* arg : {"curl", "--silent", "--show-error", "--fail", "--parallel", "--parallel-max"}) {
      argv.push_back(const_cast<char*>(arg));
    }
    argv.push_back(const_cast<char*>(parallel_max.c_str()));
    argv.push_back(const_cast<char*>("--config"));
    argv.push_back(const_cast<char*>(config_path.c_str()));
    argv.push_back(nullptr);
    state.ResumeTiming();
    pid_t pid = 0;
    int status = 0;
    if (::posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0 ||
        ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("curl failed");
    }
    state.PauseTiming();
    fs::remove_all(out);
    state.ResumeTiming();
  }
  report(state, images, 0);
}
BENCHMARK(BM_Curl)
    ->ArgNames({"concurrency", "images"})
    ->ArgsProduct({{4, 8}, {kMostImages}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
