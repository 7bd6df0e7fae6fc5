#include "src/main/launch.h"

#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "base/log.h"
#include "base/panic.h"
#include "base/thread_name.h"
#include "framework/app/app.h"
#include "framework/app/async_context.h"
#include "framework/window/window.h"
#include "framework_windows/platform.h"
#include "framework_windows/shaders/shadow_grid_release.h"
#include "host/shell/desktop_settings.h"
#include "host/win/message_loop.h"
#include "host/win/program_icons.h"
#include "kit/icon/icon_assets.h"
#include "kit/motion/kit_init.h"
#include "src/app/republish.h"
#include "src/app/tray/icon_image.h"
#include "src/app/tray/tray.h"
#include "src/app/ui_bridge/bridge.h"
#include "src/app/ui_bridge/ui_posts.h"
#include "src/desktop/idle/idle_trim.h"
#include "src/desktop/platform/accent.h"
#include "src/desktop/platform/single_instance.h"
#include "src/main/bridge_task.h"
#include "src/main/hotspot_surfaces.h"
#include "src/main/image_http_client.h"
#include "src/main/log_target.h"
#include "src/ui/hotspots/hotspot_cards.h"
#include "src/ui/hotspots/overlay_state.h"
#include "src/ui/settings/settings_window.h"
#include "src/ui/state/feed_actions.h"
#include "src/ui/state/setters.h"
#include "src/ui/state/source_actions.h"
#include "src/ui/state/ui_store.h"
#include "src/ui/theme/apply_theme.h"
#include "src/ui/widget/desktop_host.h"
#include "src/ui/widget/widget_window.h"

namespace kivora {
namespace {

void start_activation_thread(std::shared_ptr<host::shell::ActivationEvent> activation,
                             std::shared_ptr<app::AppShared> shared) {
  try {
    std::thread([activation = std::move(activation), shared = std::move(shared)] {
      base::name_current_thread("activation");
      platform::activation_wait_loop(activation, [&shared] { ui_bridge::post_open_settings(shared); });
    }).detach();
  } catch (const std::system_error&) {
    base::fatal("failed to spawn thread");
  }
}

// What the launch keeps running for the rest of the message loop.
struct LaunchKeep {
  std::optional<brix::Task<void>> bridge_receiver;
  std::unique_ptr<tray::TrayHandle> tray;
  std::optional<brix::Task<void>> widget_host;
  std::optional<brix::Task<void>> idle_trimmer;
};

// The tray's switches and presets, on the UI thread.
tray::TrayStore tray_store(const std::shared_ptr<app::AppShared>& shared) {
  return tray::TrayStore{
      .set_show_hotspots = [shared](bool shown) { ui::state::set_show_hotspots(*shared, shown); },
      .choose_preset = [shared](const std::string& id) { ui::state::switch_profile(*shared, id); },
  };
}

// On the main thread, once the message loop has started: the displays, the kit, the UI
// bridge's receiver, the UI store and the theme, the tray, the hotspot cards, the widget and
// its host, the idle trimmer, the activation thread, the first view data and the settings
// window, unless the program started at login with a source to show. The App must not be
// borrowed.
void launch(LaunchArgs args, brix::AppCell& cell, LaunchKeep& keep) {
  brix::AppMut app = cell.borrow_mut();
  app->set_http_client(image_http_client(args.shared->http_client, args.shared->runtime));
  app->refresh_displays();
  brix_kit::init(*app, host::shell::animations_enabled());
  // From here on every thread's posts reach the UI; they run once the launch has returned.
  keep.bridge_receiver.emplace(
      spawn_bridge_receiver(app->to_async(), ui_bridge::init(), UpdateHandles{args.updates, args.update_ui}));
  const brix::Entity<ui::state::UiStore> store = ui::state::create_ui_store(*app, args.shared);
  ui::apply_theme(static_cast<uint8_t>(args.config.language), *app);
  if (auto tray = tray::start(args.shared, tray_store(args.shared)); tray.ok()) {
    keep.tray = std::move(tray).take();
    if (!keep.tray->icon->has_tray_host()) {
      LOG_INFO(kLogTarget, "tray start: no system tray yet; the icon docks when one starts");
    }
  } else {
    LOG_ERROR(kLogTarget, "tray start: {}", tray.error().to_string());
  }
  hotspots::install_overlay_state(platform::apps_use_dark_theme());
  hotspots::create_hotspot_cards({
      .text_system = app->text_system(),
      .surfaces = hotspot_card_surfaces(),
      .open_article = [shared = args.shared] { ui::state::open_current_article(*shared); },
      .foreground = app->foreground_executor(),
      .timers = app->background_executor(),
  });
  if (args.show_widget) widget_host::set_widget_visible(args.shared, true, *app);
  keep.widget_host.emplace(widget_host::spawn_host_loop(store, args.shared, *app));
  // An open settings window holds the trimmer off.
  keep.idle_trimmer.emplace(idle::start_idle_trimmer(
      app->to_async(), [](brix::App& a) { return ui::settings::settings_window_open(a); },
      [] { (void)brix_windows::shaders::release_shadow_coverage_grids(); }));
  start_activation_thread(std::move(args.activation), args.shared);
  // Posted: they reach the UI after the launch, in this order.
  app::republish(*args.shared, true);
  if (!args.autostarted || !args.has_any_source) {
    ui::settings::open_settings_window(args.shared, std::nullopt, {args.updates, args.update_ui}, *app);
  }
}

// After a quit the windows still open go as a closed window goes: their native windows are
// destroyed by the main thread's tasks, which the ended message loop no longer runs, so the
// messages left are run here.
void close_remaining_windows(brix::AppCell& cell) {
  const std::vector<brix::WindowId> ids = cell.borrow_mut()->window_ids();
  for (brix::WindowId id : ids) {
    (void)cell.borrow_mut()->update_window(id,
                                           [](brix::AnyView, brix::Window& window, brix::App&) { window.remove(); });
  }
  while (std::optional<host::win::Message> message = host::win::peek_message()) host::win::dispatch_message(*message);
}

}  // namespace

void run_desktop_ui(LaunchArgs args, const ShutDown& shut_down) {
  // The program's windows show the tray's artwork.
  host::win::embed_program_icon(1, tray::window_icon());
  base::Result<std::unique_ptr<brix_windows::WindowsPlatform>> made = brix_windows::WindowsPlatform::create(false);
  if (!made.ok()) base::fatal("failed to initialize the X11 platform: " + made.error().to_string());
  std::shared_ptr<brix_windows::WindowsPlatform> platform = std::move(made).take();
  std::shared_ptr<brix::AppCell> cell =
      brix::App::with_quit_mode(brix::App::create(platform), brix::App::QuitMode::KeepRunningWithoutWindows);
  // The kit's icons are the App's assets, for any element that names one by its path.
  cell->borrow_mut()->set_asset_source(brix_kit::icon_assets());
  platform->set_app_borrowed_probe([weak = std::weak_ptr<brix::AppCell>(cell)] {
    std::shared_ptr<brix::AppCell> alive = weak.lock();
    return alive && alive->is_borrowed();
  });
  brix::Subscription quit_handler = cell->borrow_mut()->on_app_quit([&shut_down](brix::App&) {
    shut_down();
    return brix::BoxFuture<brix::Unit>(
        brix::poll_fn([](const brix::Waker&) { return brix::Poll<brix::Unit>(brix::Unit{}); }));
  });
  LaunchKeep keep;
  platform->run([&] { launch(std::move(args), *cell, keep); });
  close_remaining_windows(*cell);
}

RunHooks desktop_hooks() {
  return RunHooks{
      .before_threads =
          [] {
            if (auto watched = host::win::watch_session_end_signals(); !watched.ok()) {
              LOG_ERROR(kLogTarget, "session end signals: {}", watched.error().to_string());
            }
          },
      .account_client = [](uint32_t concurrency) { return account::new_account_client(concurrency); },
      .run_ui = run_desktop_ui,
  };
}

}  // namespace kivora
