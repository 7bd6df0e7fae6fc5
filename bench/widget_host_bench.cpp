// The desktop widget's host at rest: one tick of its 50 ms loop with the widget shown on the X
// server of $DISPLAY and nothing changing (the pointer away from it, no drag, no new theme),
// beside the reference in the same run, one round trip to the server (where the pointer
// is). The frames the widget window drew while the ticks ran are reported as
// `frames_drawn`: a resting widget draws none.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "framework/app/app.h"
#include "framework/app/app_cell.h"
#include "framework/window/window.h"
#include "framework_windows/platform.h"
#include "framework_windows/testing/run_loop_until.h"
#include "framework_windows/testing/windowed_platform.h"
#include "host/shell/session_store.h"
#include "host/win/window.h"
#include "host/win/window_system.h"
#include "kit/theme/theme.h"
#include "src/app/app_command.h"
#include "src/app/app_shared.h"
#include "src/runtime/runtime.h"
#include "src/service/account/account_client.h"
#include "src/ui/state/ui_store.h"
#include "src/ui/widget/desktop_host.h"
#include "src/ui/widget/desktop_ops.h"
#include "src/ui/widget/widget_window.h"

namespace kivora {
namespace {

namespace win = host::win;

// Nobody signs in here.
class NoSession final : public host::shell::SessionStore {
 public:
  std::optional<std::string> read() override { return std::nullopt; }
  base::Result<void> write(std::string_view) override { return {}; }
  void remove() override {}
};

// The widget shown by a client of its own: the framework on the X server, the UI store over a
// configuration in a folder of its own, and the widget window.
class ShownWidget {
 public:
  static base::Result<std::unique_ptr<ShownWidget>> open() {
    auto shown = std::make_unique<ShownWidget>();
    shown->folder_ = std::filesystem::temp_directory_path() / ("kivora-widget-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(shown->folder_);
    shown->runtime_ = TRY(rt::Runtime::create());
    account::AccountClients clients =
        TRY(account::new_account_client(1, "http://127.0.0.1:9", std::make_unique<NoSession>()));
    auto [sender, receiver] = app::AppCommand::channel();
    shown->commands_.emplace(std::move(receiver));
    shown->shared_ = std::make_shared<app::AppShared>(app::AppSharedParts{
        .runtime = shown->runtime_->handle(),
        .state = State{},
        .config = Config{},
        .commands = std::move(sender),
        .account_client = clients.net,
        .account = clients.account,
        .http_client = clients.net.client,
        .launched_at_login = false,
        .files = {.config_file = shown->folder_ / "config.json",
                  .cache_dir = shown->folder_ / "cache",
                  .state_save = std::make_shared<store::SaveLock>(shown->folder_ / "state.json")},
        .services = {},
    });
    std::shared_ptr<brix_windows::WindowsPlatform> platform(TRY(brix_windows::testing::windowed_platform()));
    shown->cell_ = brix::App::create(platform);
    {
      brix::AppMut app = shown->cell_->borrow_mut();
      app->update([&](brix::App& app) {
        brix_kit::Theme::install_default(app);
        shown->store_ = ui::state::create_ui_store(app, shown->shared_);
        widget_host::set_widget_visible(shown->shared_, true, app);
      });
    }
    if (!brix_windows::testing::run_loop_until([&] { return shown->frames() > 0; }))
      return base::Error("the widget window drew no frame");
    return shown;
  }

  ~ShownWidget() {
    store_.reset();
    cell_.reset();
    shared_.reset();
    if (runtime_) runtime_->shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // What one resting tick does, inside the update the loop would run.
  void tick(widget_host::WidgetHostState& state, ui::widget::DesktopOps& desktop) {
    brix::AppMut app = cell_->borrow_mut();
    app->update([&](brix::App& app) { widget_host::host_tick(state, desktop, *shared_, app); });
  }

  // Runs what the window system and the framework have waiting, as the loop's waits would.
  void settle() {
    (void)brix_windows::testing::run_loop_until([] { return true; });
  }

  uint64_t frames() {
    brix::AppMut app = cell_->borrow_mut();
    std::optional<brix::AnyWindowHandle> window = app->read_entity(*store_).widget_window;
    if (!window) return 0;
    base::Result<uint64_t> drawn =
        app->update_window(window->id, [](brix::AnyView, brix::Window& w, brix::App&) { return w.frames_drawn(); });
    return drawn ? *drawn : 0;
  }

 private:
  std::filesystem::path folder_;
  std::unique_ptr<rt::Runtime> runtime_;
  std::optional<rt::Receiver<app::AppCommand>> commands_;
  std::shared_ptr<app::AppShared> shared_;
  std::shared_ptr<brix::AppCell> cell_;
  std::optional<brix::Entity<ui::state::UiStore>> store_;
};

// One client for every run: the window system is chosen once, before any window exists.
std::unique_ptr<ShownWidget> shown_widget;

void BM_RestingHostTick(benchmark::State& state) {
  ShownWidget& widget = *shown_widget;
  std::unique_ptr<ui::widget::DesktopOps> desktop = ui::widget::native_desktop_ops();
  widget_host::WidgetHostState host;
  // Attached, placed and themed: what follows is the widget at rest.
  for (uint32_t i = 0; i < widget_host::kPeriodicTicks; ++i) widget.tick(host, *desktop);
  widget.settle();
  const uint64_t before = widget.frames();
  for (auto _ : state) widget.tick(host, *desktop);
  widget.settle();
  state.counters["frames_drawn"] = static_cast<double>(widget.frames() - before);
}

void BM_ReferenceServerRoundTrip(benchmark::State& state) {
  std::unique_ptr<ui::widget::DesktopOps> desktop = ui::widget::native_desktop_ops();
  for (auto _ : state) benchmark::DoNotOptimize(desktop->cursor());
}

BENCHMARK(BM_RestingHostTick)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ReferenceServerRoundTrip)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace kivora

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (base::Result<void> x11 = kivora::win::use_window_system(kivora::win::WindowSystem::x11); !x11) {
    fprintf(stderr, "no X server: %s\n", x11.error().to_string().c_str());
    return 1;
  }
  base::Result<std::unique_ptr<kivora::ShownWidget>> opened = kivora::ShownWidget::open();
  if (!opened) {
    fprintf(stderr, "the widget does not show: %s\n", opened.error().to_string().c_str());
    return 1;
  }
  kivora::shown_widget = std::move(opened).take();
  benchmark::RunSpecifiedBenchmarks();
  kivora::shown_widget.reset();
  benchmark::Shutdown();
  return 0;
}
