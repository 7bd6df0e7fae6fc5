// The settings window on the X server of $DISPLAY, as the program opens it: from the open
// request to its first frame presented into the window (fonts already warm from an open before
// the timed ones), from a click on a rail entry (through the server's test extension) to the
// frame that shows the page presented, and the Designers page scrolled by the wheel at 60
// frames a second, from each notch to the frame that shows it presented. The references, in the
// same run, are a window of the kit opened the same way with an empty root view (`settings` 0),
// the same click on a window whose root only counts its clicks, and the same scroll of the
// kit's scroll area over plain boxes as many and as tall as the page's designer tiles. Pin the
// scroll to two cores (taskset -c 2,3): the renderer's workers run beside the main thread.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/empty_view.h"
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
#include "kit/layout/flex.h"
#include "kit/layout/style_ops.h"
#include "kit/root/root.h"
#include "kit/scroll_area/scroll_area.h"
#include "kit/window/open_window.h"
#include "src/app/app_shared.h"
#include "src/runtime/runtime.h"
#include "src/ui/settings/settings_view.h"
#include "src/ui/settings/settings_window.h"
#include "src/ui/state/store_updates.h"
#include "src/ui/state/ui_store.h"
#include "src/ui/theme/apply_theme.h"
#include "tools/settings_render/designer_fixture.h"

namespace kivora {
namespace {

namespace win = host::win;
using Clock = std::chrono::steady_clock;
using bench::EmptyView;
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
  // The window's next frame would draw anew: what the input did has reached its views.
  bool dirty(brix::WindowId id) {
    base::Result<bool> found = app->borrow_mut()->update_window(
        id, [](brix::AnyView, brix::Window& w, brix::App&) { return w.invalidator()->is_dirty(); });
    return found && *found;
  }
  xcb_window_t surface(brix::WindowId id) {
    xcb_window_t found = XCB_NONE;
    (void)app->borrow_mut()->update_window(id, [&](brix::AnyView, brix::Window& w, brix::App&) {
      found =
          win::native_surface(dynamic_cast<brix_windows::WindowsWindow&>(w.platform_window()).state()->hwnd)->x_window;
    });
    return found;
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

constexpr brix::Size<brix::Pixels> kSize{brix::Pixels(860), brix::Pixels(640)};

// The open the program makes, on the page given.
brix::WindowId open_settings(Program& program, Desktop& desktop, SettingsPage page) {
  brix::AppMut app = desktop.app->borrow_mut();
  ui::settings::open_settings_window(program.shared, page, {}, *app);
  return app->read_entity(ui::state::UiStoreHandle::lookup(*app)->store).settings_window->id;
}

// The kit's open of a window of the same size around a view of the benchmark's own.
template <class View>
brix::WindowId open_reference(Desktop& desktop, View view) {
  brix::AppMut app = desktop.app->borrow_mut();
  brix_kit::WindowOptions options;
  options.title = "reference";
  options.bounds = brix::WindowBounds::windowed(brix::centered_bounds(std::nullopt, kSize, *app));
  base::Result<brix::AnyWindowHandle> opened =
      brix_kit::open_window(*app, std::move(options), [view](brix::Window&, brix::App& a) mutable {
        return brix::AnyView::of(a.new_entity<View>([&](brix::Context<View>&) { return std::move(view); }));
      });
  return opened ? opened->id : brix::WindowId{};
}

// The program's context and the desktop over it, the desktop going first.
struct Session {
  std::unique_ptr<Program> program;
  std::unique_ptr<Desktop> desktop;

  // The settings window on its General page, or the empty reference.
  brix::WindowId open(bool settings, int* clicks = nullptr) {
    return settings ? open_settings(*program, *desktop, SettingsPage::General)
                    : open_reference(*desktop, EmptyView{clicks});
  }
};

// The user's pointer and wheel, through the X server's test extension, on one window.
class UserPointer {
 public:
  explicit UserPointer(xcb_window_t surface) : user_(xcb_connect(nullptr, nullptr)), surface_(surface) {
    if (!xcb_connection_has_error(user_)) root_ = xcb_setup_roots_iterator(xcb_get_setup(user_)).data->root;
  }
  ~UserPointer() { xcb_disconnect(user_); }
  UserPointer(const UserPointer&) = delete;
  UserPointer& operator=(const UserPointer&) = delete;

  bool connected() const { return root_ != XCB_NONE; }

  // Moves to a point of the window and presses and releases a button there: 1 the left
  // button, 4 and 5 a notch of the wheel up and down.
  void press(int16_t x, int16_t y, uint8_t button) {
    std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> at(
        xcb_translate_coordinates_reply(user_, xcb_translate_coordinates(user_, surface_, root_, x, y), nullptr),
        &std::free);
    if (!at) return;
    xcb_test_fake_input(user_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, at->dst_x, at->dst_y, 0);
    xcb_test_fake_input(user_, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(user_, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(user_);
  }

 private:
  xcb_connection_t* user_;
  xcb_window_t surface_;
  xcb_window_t root_ = XCB_NONE;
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
  // The user's pointer, on the rail's General entry (fourth of the top group) and its About
  // entry (last of the bottom group), in turn.
  UserPointer user(desktop->surface(id));
  if (!user.connected()) return state.SkipWithError("no second connection");
  auto click = [&](int16_t x, int16_t y) { user.press(x, y, 1); };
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
}
BENCHMARK(BM_RailClickToPresentedFrame)
    ->ArgName("settings")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30)
    ->UseManualTime();

// Designers enough for the page to scroll a long way: the pictures' three, again and again
// under names of their own.
constexpr size_t kDesigners = 30;
// Notches down the page, then as many back up, and again.
constexpr int kNotches = 30;

void show_many_designers(Desktop& desktop) {
  app::UiSnapshot snapshot;
  settings_render::fill_designer_fixture(snapshot);
  const std::vector<app::DesignerCard> three = std::move(snapshot.designers);
  snapshot.designers.clear();
  for (size_t i = 0; i < kDesigners; ++i) {
    app::DesignerCard card = three[i % three.size()];
    card.name = app::Text("designer-" + std::to_string(i));
    snapshot.designers.push_back(std::move(card));
  }
  desktop.app->borrow_mut()->update([&](brix::App& a) { ui::state::take_snapshot(a, std::move(snapshot)); });
}

// The scroll's reference: the kit's scroll area, as the page has, over a column of plain boxes,
// as many as the designers and as tall as their tiles (16:9 of the page's width).
struct BoxesView {
  brix::AnyElement render(brix::Window& window, brix::Context<BoxesView>& cx) {
    brix::Div column = brix_kit::v_flex();
    column.style().size.width = brix::Length::fraction(1);
    column.style().padding.left = column.style().padding.right = brix::DefiniteLength::pixels(32);
    brix_kit::set_gap(column.style(), brix::Pixels(20));
    brix::Background fill;
    fill.solid = brix::Hsla{0.58f, 0.3f, 0.8f, 1};
    for (size_t i = 0; i < kDesigners; ++i) {
      brix::Div box = brix::div();
      box.style().size = {brix::Length::fraction(1), brix::Length::pixels(330)};
      box.style().background = fill;
      column = std::move(column).child(brix::AnyElement(std::move(box)));
    }
    return brix::AnyElement(
        brix_kit::ScrollArea("boxes-scroll", brix::AnyElement(std::move(column))).render(window, cx.app()));
  }
};

// Runs what the window system and the framework have waiting until `due`.
void run_loop_until_due(Clock::time_point due) {
  for (Clock::time_point now; (now = Clock::now()) < due;) {
    if (std::optional<win::Message> message = win::peek_message()) {
      win::translate_message(*message);
      win::dispatch_message(*message);
      continue;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - now);
    if (left.count() > 0) {
      win::wait_message(left);
    } else {
      std::this_thread::sleep_until(due);
    }
  }
}

void BM_DesignersScrollFrame(benchmark::State& state) {
  const bool settings = state.range(0) == 1;
  std::optional<Session> session = start_session(state);
  if (!session) return;
  Desktop* desktop = session->desktop.get();
  if (settings) show_many_designers(*desktop);
  const brix::WindowId id = settings ? open_settings(*session->program, *desktop, SettingsPage::Designers)
                                     : open_reference(*desktop, BoxesView{});
  desktop->present(id);
  UserPointer user(desktop->surface(id));
  if (!user.connected()) return state.SkipWithError("no second connection");
  // The pointer over the page, right of the rail.
  constexpr int16_t kPageX = 560, kPageY = 380;
  auto notch = [&](bool down) {
    user.press(kPageX, kPageY, down ? 5 : 4);
    return run_loop_until([&] { return desktop->dirty(id); }, std::chrono::milliseconds(1000));
  };
  // The window is mapped and takes the wheel once the first notch comes through; then back up.
  if (!run_loop_until([&] {
        user.press(kPageX, kPageY, 5);
        return run_loop_until([&] { return desktop->dirty(id); }, std::chrono::milliseconds(200));
      })) {
    return state.SkipWithError("the wheel never reached the window");
  }
  desktop->present(id);
  (void)notch(false);
  desktop->present(id);
  // Warm, untimed: down the page and back, the pictures decoded on the way.
  for (int i = 0; i < 2 * kNotches; ++i) {
    if (!notch(i < kNotches)) return state.SkipWithError("a notch of the warm-up was lost");
    desktop->present(id);
    run_loop_until_due(Clock::now() + std::chrono::milliseconds(30));
  }

  const auto period = std::chrono::nanoseconds(16'666'667);
  std::vector<double> frames;
  int step = 0;
  Clock::time_point due = Clock::now();
  for (auto _ : state) {
    // A notch each sixtieth of a second; a frame that took longer moves the beat.
    due = std::max(due + period, Clock::now());
    run_loop_until_due(due);
    const bool down = (step++ / kNotches) % 2 == 0;
    const Clock::time_point input = Clock::now();
    if (!notch(down)) {
      state.SkipWithError("a notch was lost");
      break;
    }
    desktop->present(id);
    const double took = std::chrono::duration<double>(Clock::now() - input).count();
    state.SetIterationTime(took);
    frames.push_back(took);
  }
  if (frames.empty()) return;
  std::sort(frames.begin(), frames.end());
  state.counters["median_ms"] = frames[frames.size() / 2] * 1000;
  state.counters["p95_ms"] = frames[frames.size() * 95 / 100] * 1000;
  state.counters["over_16ms"] =
      static_cast<double>(frames.end() - std::upper_bound(frames.begin(), frames.end(), 0.016));
}
BENCHMARK(BM_DesignersScrollFrame)
    ->ArgName("settings")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(240)
    ->Repetitions(3)
    ->UseManualTime();

}  // namespace
}  // namespace kivora

BENCHMARK_MAIN();
