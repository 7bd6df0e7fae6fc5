// The settings window on the X server of $DISPLAY, as the program opens it: from the open
// request to its first frame presented into the window (fonts already warm from an open before
// the timed ones), and from a click on a rail entry (through the server's test extension) to
// the frame that shows the page presented. The references, in the same run, are a window of
// the kit opened the same way with an empty root view (`settings` 0), and the same click on a
// window whose root only counts its clicks.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "framework/app/app.h"
#include "framework/app/app_cell.h"
#include "framework/app/context.h"
#include "framework/elements/div/div.h"
#include "framework/window/view.h"
#include "framework/window/window.h"
#include "framework/window/window_placement.h"
#include "framework_windows/platform.h"
#include "framework_windows/testing/run_loop_until.h"
#include "framework_windows/testing/windowed_platform.h"
#include "framework_windows/window.h"
#include "host/shell/session_store.h"
#include "host/win/message_loop.h"
#include "host/win/window.h"
#include "host/win/window_system.h"
#include "kit/root/root.h"
#include "kit/window/open_window.h"
#include "src/app/app_shared.h"
#include "src/runtime/runtime.h"
#include "src/ui/settings/settings_view.h"
#include "src/ui/settings/settings_window.h"
#include "src/ui/state/store_updates.h"
#include "src/ui/state/ui_store.h"
#include "src/ui/theme/apply_theme.h"

namespace kivora {
namespace {

namespace win = host::win;
using Clock = std::chrono::steady_clock;
using brix_windows::testing::run_loop_until;
using ui::settings::SettingsPage;
using ui::settings::SettingsView;

// No keyring: a signed-out account.
class NoSessionStore final : public host::shell::SessionStore {
 public:
  std::optional<std::string> read() override { return std::nullopt; }
  base::Result<void> write(std::string_view) override { return {}; }
  void remove() override {}
};

// The shared context over a configuration and state of their defaults, with files in a
// folder of its own; no coordinator reads its commands.
struct Program {
  std::unique_ptr<rt::Runtime> runtime;
  std::optional<account::AccountClients> clients;
  std::optional<rt::Receiver<app::AppCommand>> commands;
  std::shared_ptr<app::AppShared> shared;
  std::filesystem::path folder;

  static std::unique_ptr<Program> start() {
    auto program = std::make_unique<Program>();
    auto runtime = rt::Runtime::create({});
    if (!runtime.ok()) return nullptr;
    program->runtime = std::move(runtime).take();
    auto clients = account::new_account_client(6, "http://127.0.0.1:9", std::make_unique<NoSessionStore>());
    if (!clients.ok()) return nullptr;
    program->clients.emplace(std::move(clients).take());
    program->folder = std::filesystem::temp_directory_path() / ("settings_window_bench." + std::to_string(::getpid()));
    std::filesystem::create_directories(program->folder);
    auto [sender, receiver] = app::AppCommand::channel();
    program->commands.emplace(std::move(receiver));
    program->shared = std::make_shared<app::AppShared>(app::AppSharedParts{
        .runtime = program->runtime->handle(),
        .state = {},
        .config = {},
        .commands = std::move(sender),
        .account_client = program->clients->net,
        .account = program->clients->account,
        .http_client = program->clients->net.client,
        .launched_at_login = false,
        .files = {.config_file = program->folder / "config.json",
                  .cache_dir = program->folder / "cache",
                  .state_save = std::make_shared<store::SaveLock>(program->folder / "state.json")},
        .services = {},
    });
    return program;
  }

  ~Program() {
    shared.reset();
    clients.reset();
    if (runtime) runtime->shutdown();
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
  }
};

// The platform and an App on the X server, with the UI store.
struct Desktop {
  std::shared_ptr<brix_windows::WindowsPlatform> platform;
  std::shared_ptr<brix::AppCell> app;

  static std::unique_ptr<Desktop> start(const std::shared_ptr<app::AppShared>& shared) {
    if (!win::use_window_system(win::WindowSystem::x11).ok()) return nullptr;
    auto made = brix_windows::testing::windowed_platform();
    if (!made.ok()) return nullptr;
    auto desktop = std::make_unique<Desktop>();
    desktop->platform = std::shared_ptr<brix_windows::WindowsPlatform>(std::move(made).take());
    desktop->app =
        brix::App::with_quit_mode(brix::App::create(desktop->platform), brix::App::QuitMode::KeepRunningWithoutWindows);
    brix::AppMut app = desktop->app->borrow_mut();
    app->refresh_displays();
    ui::state::create_ui_store(*app, shared);
    ui::apply_theme(0, *app);
    return desktop;
  }

  void present(brix::WindowId id) {
    (void)app->borrow_mut()->update_window(
        id, [](brix::AnyView, brix::Window& window, brix::App& a) { window.draw_and_present(false, a); });
  }
  void close(brix::WindowId id) {
    {
      brix::AppMut a = app->borrow_mut();
      (void)a->update_window(id, [](brix::AnyView, brix::Window& w, brix::App&) { w.remove(); });
      ui::state::forget_settings_window(*a);
    }
    while (auto m = win::peek_message()) win::dispatch_message(*m);
  }
  ~Desktop() {
    if (!app) return;
    const std::vector<brix::WindowId> ids = app->borrow_mut()->window_ids();
    for (brix::WindowId id : ids) close(id);
    app.reset();
    platform.reset();
    while (win::peek_message()) {
    }
  }
};

// An empty view: what every window costs before its content.
struct EmptyView {
  int* clicks = nullptr;
  brix::AnyElement render(brix::Window&, brix::Context<EmptyView>& cx) {
    brix::Div root = brix::div().id("empty-root");
    root.style().size = {brix::Length::fraction(1), brix::Length::fraction(1)};
    brix::Background fill;
    fill.solid = brix::Hsla{0, 0, 0.98f, 1};
    root.style().background = fill;
    if (!clicks) return brix::AnyElement(std::move(root));
    // Each click draws the window again, as a page switch does.
    return brix::AnyElement(std::move(root).on_click(
        [clicks = clicks, weak = cx.weak_entity()](const brix::ClickEvent&, brix::ElementWindow&, brix::App& app) {
          ++*clicks;
          if (std::optional<brix::Entity<EmptyView>> view = weak.upgrade())
            app.update_entity(*view, [](EmptyView&, brix::Context<EmptyView>& c) { c.notify(); });
        }));
  }
};

constexpr brix::Size<brix::Pixels> kSize{brix::Pixels(860), brix::Pixels(640)};

// The open the program makes, or the kit's open of an empty window of the same size.
brix::WindowId open_window(bool settings, Program& program, Desktop& desktop, int* clicks) {
  brix::AppMut app = desktop.app->borrow_mut();
  if (settings) {
    ui::settings::open_settings_window(program.shared, SettingsPage::General, {}, *app);
    return app->read_entity(ui::state::UiStoreHandle::lookup(*app)->store).settings_window->id;
  }
  brix_kit::WindowOptions options;
  options.title = "reference";
  options.bounds = brix::WindowBounds::windowed(brix::centered_bounds(std::nullopt, kSize, *app));
  base::Result<brix::AnyWindowHandle> opened =
      brix_kit::open_window(*app, std::move(options), [clicks](brix::Window&, brix::App& a) {
        return brix::AnyView::of(a.new_entity<EmptyView>([&](brix::Context<EmptyView>&) { return EmptyView{clicks}; }));
      });
  return opened ? opened->id : brix::WindowId{};
}

// The program's context and the desktop over it, the desktop going first.
struct Session {
  std::unique_ptr<Program> program;
  std::unique_ptr<Desktop> desktop;

  brix::WindowId open(bool settings, int* clicks = nullptr) {
    return open_window(settings, *program, *desktop, clicks);
  }
};

// None, with the benchmark skipped, when either cannot start.
std::optional<Session> start_session(benchmark::State& state) {
  Session session;
  session.program = Program::start();
  if (!session.program) {
    state.SkipWithError("no run time or account client");
    return std::nullopt;
  }
  session.desktop = Desktop::start(session.program->shared);
  if (!session.desktop) {
    state.SkipWithError("no X server");
    return std::nullopt;
  }
  return session;
}

void BM_OpenToFirstPresentedFrame(benchmark::State& state) {
  const bool settings = state.range(0) == 1;
  std::optional<Session> session = start_session(state);
  if (!session) return;
  Desktop* desktop = session->desktop.get();
  // Warm: the fonts, the icons and the glyphs of the first open.
  brix::WindowId warm = session->open(settings);
  desktop->present(warm);
  desktop->close(warm);

  for (auto _ : state) {
    const Clock::time_point asked = Clock::now();
    const brix::WindowId id = session->open(settings);
    desktop->present(id);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - asked).count());
    desktop->close(id);
  }
}
BENCHMARK(BM_OpenToFirstPresentedFrame)
    ->ArgName("settings")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30)
    ->UseManualTime();

// The settings view the window shows.
SettingsPage shown_page(Desktop& desktop, brix::WindowId id) {
  SettingsPage page{};
  brix::AppMut a = desktop.app->borrow_mut();
  (void)a->update_window(id, [&](brix::AnyView root, brix::Window&, brix::App& inner) {
    page = inner.read_entity(*inner.read_entity(*root.downcast<brix_kit::Root>()).view().downcast<SettingsView>()).page;
  });
  return page;
}

void BM_RailClickToPresentedFrame(benchmark::State& state) {
  const bool settings = state.range(0) == 1;
  std::optional<Session> session = start_session(state);
  if (!session) return;
  Desktop* desktop = session->desktop.get();
  int clicks = 0;
  const brix::WindowId id = session->open(settings, &clicks);
  desktop->present(id);
  xcb_window_t surface = XCB_NONE;
  (void)desktop->app->borrow_mut()->update_window(id, [&](brix::AnyView, brix::Window& w, brix::App&) {
    surface =
        win::native_surface(dynamic_cast<brix_windows::WindowsWindow&>(w.platform_window()).state()->hwnd)->x_window;
  });

  // The user's pointer, on the rail's General entry (fourth of the top group) and its About
  // entry (last of the bottom group), in turn.
  xcb_connection_t* user = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(user)) return state.SkipWithError("no second connection");
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(user)).data->root;
  auto click = [&](int16_t x, int16_t y) {
    std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> at(
        xcb_translate_coordinates_reply(user, xcb_translate_coordinates(user, surface, root, x, y), nullptr),
        &std::free);
    if (!at) return;
    xcb_test_fake_input(user, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, at->dst_x, at->dst_y, 0);
    xcb_test_fake_input(user, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(user, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(user);
  };
  constexpr int16_t kRailX = 100, kGeneralY = 34 + 10 + 3 * 40 + 18, kAboutY = 640 - 10 - 18;
  // The window shows the page (or, the reference, counted a click more than `before`).
  auto switched = [&](bool about, int before) {
    if (!settings) return clicks > before;
    return shown_page(*desktop, id) == (about ? SettingsPage::About : SettingsPage::General);
  };
  // The window is mapped and takes clicks once the first one comes through.
  if (!run_loop_until([&] {
        click(kRailX, kAboutY);
        return run_loop_until([&] { return switched(true, 0); }, std::chrono::milliseconds(200));
      })) {
    return state.SkipWithError("the clicks never reached the window");
  }
  bool about = true;
  for (auto _ : state) {
    // What the last switch moved (the rail's pill) comes to rest first, untimed.
    run_loop_until([] { return false; }, std::chrono::milliseconds(250));
    desktop->present(id);
    about = !about;
    const int before = clicks;
    const Clock::time_point pressed = Clock::now();
    click(kRailX, about ? kAboutY : kGeneralY);
    if (!run_loop_until([&] { return switched(about, before); })) {
      state.SkipWithError("a click was lost");
      break;
    }
    desktop->present(id);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - pressed).count());
  }
  xcb_disconnect(user);
}
BENCHMARK(BM_RailClickToPresentedFrame)
    ->ArgName("settings")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30)
    ->UseManualTime();

}  // namespace
}  // namespace kivora

BENCHMARK_MAIN();
