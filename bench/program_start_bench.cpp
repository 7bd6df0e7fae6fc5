// From a start of the program to the first frame its settings window presents, on the X server
// of $DISPLAY, against the demo service running in this process and warm: an untimed first
// start has fetched the feeds and pictures, and every timed start keeps that profile (its
// saved state and cache) as a user's everyday start does. The reference, in the same run, is
// this benchmark started again as the smallest program of the framework: one empty window of
// the kit (`--empty-window`). Both write a line to standard error for each frame they draw and
// present (VESK_MEASUREMENTS); the time runs from the spawn to the first such line. Pin it
// (taskset): the children run on the same cores.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/empty_view.h"
#include "framework/app/app.h"
#include "framework/app/app_cell.h"
#include "framework/window/view.h"
#include "framework/window/window_placement.h"
#include "framework_windows/platform.h"
#include "kit/theme/theme.h"
#include "kit/window/open_window.h"
#include "tools/demo_service/demo_service.h"

extern char** environ;

namespace kivora {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::string_view kFrameLine = "frame duration";
constexpr const char* kEmptyWindowArgument = "--empty-window";

// A user's folders of its own, with a configuration that follows the demo's designer and two
// of its channels, the widget hidden: the settings window is the first window that draws.
class Profile {
 public:
  explicit Profile(const std::string& site) {
    root_ = std::filesystem::temp_directory_path() / ("kivora-start-bench." + std::to_string(::getpid()));
    std::filesystem::create_directories(root_ / "config" / "kivora");
    std::filesystem::create_directories(root_ / "home");
    std::filesystem::create_directories(root_ / "run");
    ::chmod((root_ / "run").c_str(), 0700);
    std::ofstream(root_ / "config" / "kivora" / "config.json")
        << R"({"site_url": ")" << site
        << R"(", "designer": "aurora", "subscriptions": ["aurora-world", "aurora-tech"], "show_widget": false})";
    variables_ = {"HOME=" + (root_ / "home").string(),
                  "XDG_CONFIG_HOME=" + (root_ / "config").string(),
                  "XDG_DATA_HOME=" + (root_ / "data").string(),
                  "XDG_RUNTIME_DIR=" + (root_ / "run").string(),
                  "KIVORA_SIGNIN_URL=" + site,
                  "KIVORA_STATS_URL=" + site + "/stats"};
  }
  ~Profile() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  const std::vector<std::string>& variables() const { return variables_; }
  bool wallpaper_set() const {
    std::ifstream log(root_ / "data" / "kivora" / "data" / "logs" / "kivora.log");
    std::stringstream text;
    text << log.rdbuf();
    return text.str().find("wallpaper: ") != std::string::npos;
  }

 private:
  std::filesystem::path root_;
  std::vector<std::string> variables_;
};

// A child with its standard error on a pipe; ended (SIGTERM, then waited for) when dropped.
class Child {
 public:
  Child(const std::string& program, std::vector<std::string> arguments, const std::vector<std::string>& variables) {
    int pipe_ends[2];
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return;
    std::vector<std::string> environment = variables;
    environment.emplace_back("VESK_MEASUREMENTS=1");
    for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
    std::vector<char*> envp;
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);
    arguments.insert(arguments.begin(), program);
    std::vector<char*> argv;
    for (std::string& word : arguments) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDERR_FILENO);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_ends[1]);
    errors_ = pipe_ends[0];
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      // Read on, so that a child that still writes as it quits never waits on a full pipe.
      while (read_line(10s)) {
      }
      ::waitpid(pid_, nullptr, 0);
    }
    if (errors_ >= 0) ::close(errors_);
  }

  bool started() const { return pid_ > 0 && errors_ >= 0; }

  // Waits for the first line of standard error that begins with `prefix`; false when the child
  // closed it or the time ran out first.
  bool wait_for_line(std::string_view prefix, std::chrono::milliseconds limit) {
    const Clock::time_point until = Clock::now() + limit;
    for (;;) {
      for (size_t end; (end = pending_.find('\n')) != std::string::npos;) {
        const bool found = std::string_view(pending_).substr(0, end).starts_with(prefix);
        pending_.erase(0, end + 1);
        if (found) return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
      if (left.count() <= 0 || !read_line(left)) return false;
    }
  }

 private:
  // Reads what standard error has within the time; false at its end or when nothing came.
  bool read_line(std::chrono::milliseconds limit) {
    pollfd ready{.fd = errors_, .events = POLLIN, .revents = 0};
    if (::poll(&ready, 1, static_cast<int>(limit.count())) <= 0) return false;
    char bytes[4096];
    const ssize_t got = ::read(errors_, bytes, sizeof bytes);
    if (got <= 0) return false;
    pending_.append(bytes, static_cast<size_t>(got));
    return true;
  }

  pid_t pid_ = -1;
  int errors_ = -1;
  std::string pending_;
};

std::string this_program() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

// The demo service and a profile that has run the program once to its first wallpaper.
struct WarmService {
  std::unique_ptr<demo::DemoService> service;
  std::unique_ptr<Profile> profile;

  static std::unique_ptr<WarmService> start() {
    auto started = demo::DemoService::start();
    if (!started) return nullptr;
    auto warm = std::make_unique<WarmService>();
    warm->service = std::move(started).take();
    warm->profile = std::make_unique<Profile>(warm->service->url());
    Child first(KIVORA_PROGRAM, {}, warm->profile->variables());
    const Clock::time_point until = Clock::now() + 60s;
    while (!warm->profile->wallpaper_set()) {
      if (Clock::now() > until) return nullptr;
      (void)first.wait_for_line(kFrameLine, 100ms);
    }
    return warm;
  }
};

// One for the whole run, made before the benchmarks.
std::unique_ptr<WarmService> warm;

void BM_StartToFirstPresentedFrame(benchmark::State& state) {
  const bool program = state.range(0) == 1;
  for (auto _ : state) {
    std::optional<Child> child;
    const Clock::time_point spawned = Clock::now();
    if (program) {
      child.emplace(KIVORA_PROGRAM, std::vector<std::string>{}, warm->profile->variables());
    } else {
      child.emplace(this_program(), std::vector<std::string>{kEmptyWindowArgument}, warm->profile->variables());
    }
    if (!child->started()) return state.SkipWithError("the child did not start");
    if (!child->wait_for_line(kFrameLine, 20s)) return state.SkipWithError("no frame within 20 s");
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - spawned).count());
  }
}
BENCHMARK(BM_StartToFirstPresentedFrame)
    ->ArgName("program")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true)
    ->UseManualTime();

// The reference child: the platform, an App with the kit's theme, one empty window of the
// settings window's size, and the message loop until the parent ends it.
int run_empty_window() {
  base::Result<std::unique_ptr<brix_windows::WindowsPlatform>> made = brix_windows::WindowsPlatform::create(false);
  if (!made) {
    std::fprintf(stderr, "no platform: %s\n", made.error().to_string().c_str());
    return 1;
  }
  std::shared_ptr<brix_windows::WindowsPlatform> platform = std::move(made).take();
  std::shared_ptr<brix::AppCell> cell = brix::App::create(platform);
  platform->run([&] {
    brix::AppMut app = cell->borrow_mut();
    app->refresh_displays();
    brix_kit::Theme::install_default(*app);
    brix_kit::WindowOptions options;
    options.title = "reference";
    options.bounds =
        brix::WindowBounds::windowed(brix::centered_bounds(std::nullopt, {brix::Pixels(860), brix::Pixels(640)}, *app));
    base::Result<brix::AnyWindowHandle> opened =
        brix_kit::open_window(*app, std::move(options), [](brix::Window&, brix::App& a) {
          return brix::AnyView::of(
              a.new_entity<bench::EmptyView>([](brix::Context<bench::EmptyView>&) { return bench::EmptyView{}; }));
        });
    if (!opened) std::fprintf(stderr, "no window: %s\n", opened.error().to_string().c_str());
  });
  return 0;
}

}  // namespace
}  // namespace kivora

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], kivora::kEmptyWindowArgument) == 0) return kivora::run_empty_window();
  benchmark::Initialize(&argc, argv);
  kivora::warm = kivora::WarmService::start();
  if (!kivora::warm) {
    std::fprintf(stderr, "the program set no wallpaper against the demo service within 60 s\n");
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  kivora::warm.reset();
  benchmark::Shutdown();
  return 0;
}
