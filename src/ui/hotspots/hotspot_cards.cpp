/*
 * Keeps one popup window on the desktop for each visible card and monitor, and animates them.
 * create_hotspot_cards sets up the calling thread's layer and has to come first; without it the
 * other calls find nothing to do. Changes in the overlay state take effect through
 * update_hotspot_cards, which opens, rebuilds or closes the windows and starts or stops a timed
 * task. That task calls step_hotspot_cards, which moves on to the next group when its time is up
 * and redraws the dots. The window procedure finds its card through the same layer.
 */
#include "src/ui/hotspots/hotspot_cards.h"

#include <chrono>
#include <cmath>
#include <mutex>
#include <utility>

#include "base/locked.h"
#include "base/log_failure.h"
#include "framework/scene/scene.h"
#include "framework/scheduler/async.h"
#include "host/win/cursor.h"
#include "host/win/messages.h"
#include "host/win/monitors.h"
#include "host/win/window.h"
#include "src/ui/hotspots/card_geometry.h"
#include "src/ui/hotspots/card_paint.h"
#include "src/ui/hotspots/layout_cards.h"

namespace kivora::hotspots {

namespace {

namespace win = host::win;
using Clock = HotspotOverlayState::Clock;

constexpr std::string_view kCardsLog = "kivora::hotspots";
// One breath of the dots, and how often it is drawn.
constexpr std::chrono::milliseconds kBreathPeriod{2400};
// 80 ms, so a breath of 2400 ms is drawn in 30 steps.
constexpr brix::Duration kBreathFrame = brix::Duration::from_nanos(80'000'000);

// A card that is up, with its shaped text kept so that a redraw needs no new shaping. The window
// is ended by close_cards, not by dropping this struct.
struct CardWindow {
  win::WindowHandle handle;
  std::unique_ptr<CardSurface> surface;
  CardText text;
  CardGeometry geometry;
  float scale = 1;
  float breath = 0;  // as last drawn: a repaint the server asks for draws the same
};

struct CardLayer {
  CardServices services;
  std::vector<CardWindow> windows;
  // Whether the windows show what the state last asked for.
  bool built = false;
  // The running timed steps, and the group turn they were started for; a new task dropped
  // in cancels the one before.
  base::Locked<std::optional<brix::Task<void>>> steps;
  // Compared with the state's group_since to tell whether the running steps belong to the current
  // turn.
  Clock::time_point steps_since{};
};

// One layer per thread. A window's messages arrive on the thread that created it, so the window
// procedure sees the layer its card is in.
thread_local std::unique_ptr<CardLayer> tls_layer;

void register_hotspot_layer_class() {
  // Registered once per process, whichever thread shows cards first; a failure shows in the
  // window creation that follows.
  static std::once_flag once;
  std::call_once(once, [] { (void)win::register_class({std::string(kHotspotLayerClass), hotspot_layer_wndproc}); });
}

// Null also for a window that is still being created or is being destroyed, since it is not in the
// list at those times; messages sent then find no card.
CardWindow* find_card(win::WindowHandle handle) {
  if (!tls_layer) return nullptr;
  for (CardWindow& card : tls_layer->windows)
    if (card.handle == handle) return &card;
  return nullptr;
}

float breath_at(Clock::time_point now, Clock::time_point since) {
  // The remainder keeps the sign of a time before `since`, hence the correction below. 6000 ms
  // into the cycle leaves 1200 and gives 0.5; -600 becomes 1800 and gives 0.75. The result stays
  // below 1.
  auto into = std::chrono::duration_cast<std::chrono::milliseconds>(now - since).count() % kBreathPeriod.count();
  if (into < 0) into += kBreathPeriod.count();
  return float(into) / float(kBreathPeriod.count());
}

// Needs a layer and a card whose surface is set. A scene that fails to paint is logged and not
// presented.
void paint_window(CardWindow& card, const HotspotOverlayState& state) {
  const CardLook look{state.dark, state.dark ? state.dark_accent : state.light_accent, card.scale, card.breath};
  brix::Scene scene;
  base::Result<void> painted =
      paint_card(scene, card.surface->atlas(), *tls_layer->services.text_system, card.text, card.geometry, look);
  if (!painted.ok()) return base::log_failure(kCardsLog, "paint a hotspot card", painted);
  base::log_failure(
      kCardsLog, "present a hotspot card",
      card.surface->present(scene, uint32_t(card.geometry.window.width), uint32_t(card.geometry.window.height)));
}

void close_cards(CardLayer& layer) {
  // The list is emptied before a window is destroyed, because destroying sends messages straight
  // to the window procedure, which must not find a card that is half gone.
  std::vector<CardWindow> windows = std::move(layer.windows);
  layer.windows.clear();
  for (CardWindow& card : windows) {
    // The surface draws into the window, so it goes first.
    card.surface.reset();
    base::log_failure(kCardsLog, "close a hotspot card", win::destroy_window(card.handle));
  }
}

// Returns a finished card or an error with no window left behind: a failure after the creation
// destroys the window here. The new window is not shown yet.
base::Result<CardWindow> open_card(const CardText& text, const CardGeometry& geometry, float scale, float breath) {
  register_hotspot_layer_class();
  const win::WindowHandle handle =
      TRY(win::create_window({.class_name = std::string(kHotspotLayerClass),
                              .style = win::style::popup,
                              .ex_style = win::ex_style::no_activate | win::ex_style::layered |
                                          win::ex_style::tool_window | win::ex_style::transparent,
                              .bounds = geometry.window}));
  CardWindow card{handle, nullptr, text, geometry, scale, breath};
  base::Result<void> ready = win::set_input_region(handle, {geometry.box});
  // Where no compositing manager blends the card in, what it leaves undrawn would show black.
  if (ready.ok() && !win::shows_transparency(handle))
    ready = win::set_window_shape(handle, drawn_rows(geometry, scale));
  // An error from the input region or the shape is carried into this result, so one check below
  // covers every step since the window was made.
  base::Result<std::unique_ptr<CardSurface>> surface =
      ready.ok() ? tls_layer->services.surfaces(handle) : base::Result<std::unique_ptr<CardSurface>>(ready.error());
  if (!surface.ok()) {
    (void)win::destroy_window(handle);
    return std::move(surface).error();
  }
  card.surface = std::move(surface).take();
  return card;
}

// Every card of the group that is up, on every monitor, drawn afresh.
void build_cards(CardLayer& layer, HotspotOverlayState& state, Clock::time_point now) {
  // The old windows go first, so if the monitors cannot be listed no cards are up.
  close_cards(layer);
  base::Result<std::vector<win::Monitor>> monitors = win::monitors();
  if (!monitors.ok()) return base::log_failure(kCardsLog, "list the monitors for the hotspot cards", monitors);
  std::vector<win::Rect> screens;
  for (const win::Monitor& m : *monitors) screens.push_back(m.bounds);
  const auto [first, end] = state.group_range();
  const std::span<const FeedHotspot> group(state.cards.data() + first, end - first);
  // Shaped on first use and shared by the anchors of the same hotspot: a hotspot shown on two
  // monitors is shaped once and only scaled twice.
  std::vector<std::optional<CardText>> texts(group.size());
  for (const CardAnchor& anchor : layout_cards(group, *state.source_size, screens)) {
    std::optional<CardText>& text = texts[anchor.hotspot];
    if (!text) text = shape_card_text(*layer.services.text_system, group[anchor.hotspot], state.language);
    // 96 dpi is scale 1; at 144 dpi the scale is 1.5 and a box 260 wide takes 390 device pixels.
    const float scale = float((*monitors)[anchor.monitor].dpi) / 96.0f;
    const CardGeometry geometry =
        place_card(anchor.point, screens[anchor.monitor], int32_t(std::ceil(text->width * scale)),
                   int32_t(std::ceil(text->height * scale)), scale);
    if (geometry.window.empty()) continue;
    base::Result<CardWindow> card = open_card(*text, geometry, scale, breath_at(now, state.created));
    if (!card.ok()) {
      base::log_failure(kCardsLog, "open a hotspot card", card);
      continue;
    }
    // In the list before it is shown, so that a paint message finds it. The reference taken next
    // holds only until another card is added.
    layer.windows.push_back(std::move(card).take());
    CardWindow& shown = layer.windows.back();
    // Painted before it is shown, so the window does not appear empty.
    paint_window(shown, state);
    win::show_window(shown.handle, win::ShowCommand::show_no_activate);
    // Part of the desktop: beneath every other window.
    base::log_failure(kCardsLog, "lower a hotspot card",
                      win::set_window_pos(shown.handle, win::ZOrder::bottom, {},
                                          {.no_move = true, .no_size = true, .no_activate = true}));
  }
}

// Has no end of its own: it runs until its task is dropped.
brix::Async<void> timed_steps(brix::BackgroundExecutor timers) {
  for (;;) {
    co_await timers.timer(kBreathFrame);
    step_hotspot_cards(Clock::now());
  }
}

// The windows as the state asks; true when cards are up.
bool sync_cards(CardLayer& layer, HotspotOverlayState& state, Clock::time_point now) {
  if (!state.cards_visible()) {
    if (layer.built) close_cards(layer);
    layer.built = false;
    return false;
  }
  if (!layer.built || state.needs_layout || state.needs_repaint) {
    // Cleared before the build, so a request made during it is kept for the next sync. `built` is
    // also set first, so a build that failed is not tried again on each step, only when the state
    // asks anew.
    state.needs_layout = state.needs_repaint = false;
    layer.built = true;
    build_cards(layer, state, now);
  }
  return true;
}

void start_steps(CardLayer& layer, Clock::time_point since) {
  // Without an executor or timers the cards still show, but they move only when step_hotspot_cards
  // is called from elsewhere.
  if (!layer.services.foreground || !layer.services.timers) return;
  layer.steps_since = since;
  *layer.steps.lock() = layer.services.foreground->spawn(timed_steps(*layer.services.timers));
}

}  // namespace

void create_hotspot_cards(CardServices services) {
  // Replacing the layer would not destroy its windows, so they are closed while their handles are
  // still known.
  if (tls_layer) close_cards(*tls_layer);
  tls_layer = std::make_unique<CardLayer>();
  tls_layer->services = std::move(services);
  update_hotspot_cards();
}

void update_hotspot_cards(Clock::time_point now) {
  HotspotOverlayState* state = overlay_state();
  if (!tls_layer || !state) return;
  CardLayer& layer = *tls_layer;
  if (!sync_cards(layer, *state, now)) {
    // Dropping the task cancels it, so no timer runs while there are no cards.
    layer.steps.lock()->reset();
    return;
  }
  // The steps start with the cards, and again when the turn of a group starts anew.
  const bool running = layer.steps.lock()->has_value();
  // An update within the same turn leaves the running steps alone, so their rhythm is not
  // disturbed.
  if (!running || layer.steps_since != state->group_since) start_steps(layer, state->group_since);
}

void step_hotspot_cards(Clock::time_point now) {
  HotspotOverlayState* state = overlay_state();
  if (!tls_layer || !state || !state->cards_visible()) return;
  CardLayer& layer = *tls_layer;
  // Checked once per step, so a turn may run over by about one frame. A single group has nothing
  // to change to and stays.
  if (state->group_count() > 1 && now - state->group_since >= std::chrono::seconds(state->hotspot_seconds)) {
    state->advance_group(now);
    // Noted as the running task's own turn; otherwise the next update would take the new
    // group_since for a fresh start and replace the task.
    layer.steps_since = state->group_since;
  }
  if (sync_cards(layer, *state, now) && layer.built)
    for (CardWindow& card : layer.windows) {
      // Counted from the state's creation, not the group's turn, so the dots breathe together and
      // keep their phase when the group changes.
      card.breath = breath_at(now, state->created);
      paint_window(card, *state);
    }
}

// Empty on a thread without a layer.
std::vector<win::WindowHandle> hotspot_card_windows() {
  std::vector<win::WindowHandle> handles;
  if (tls_layer)
    for (const CardWindow& card : tls_layer->windows) handles.push_back(card.handle);
  return handles;
}

int64_t hotspot_layer_wndproc(win::WindowHandle window, uint32_t message, uint64_t wparam, int64_t lparam) {
  switch (message) {
    case win::msg::paint: {
      HotspotOverlayState* state = overlay_state();
      if (CardWindow* card = find_card(window); card && state) paint_window(*card, *state);
      // Done even when no card was found or painting failed: Windows keeps sending paint messages
      // for a region that is not validated.
      win::validate(window);
      return 0;
    }
    case win::msg::set_cursor:
      win::set_cursor(win::load_cursor(win::CursorShape::hand));
      // Nonzero tells Windows that the cursor is set and stops further handling.
      return 1;
    case win::msg::left_button_up:
      // A card found means there is a layer, so it can be dereferenced after the first check.
      if (find_card(window) && tls_layer->services.open_article) tls_layer->services.open_article();
      return 0;
    case win::msg::display_change:
      // Laid out again once this message is handled: the windows go and come back.
      if (HotspotOverlayState* state = overlay_state(); state && tls_layer && tls_layer->services.foreground) {
        state->needs_layout = true;
        // Not done inside the message, because the update destroys the very window that is
        // handling it. The task finishes on its first poll and is detached, as nothing waits for
        // it. Once one update has cleared needs_layout, another queued by a second card's window
        // does not build again.
        tls_layer->services.foreground
            ->spawn(brix::poll_fn([](const brix::Waker&) {
              update_hotspot_cards();
              return brix::Poll<brix::Unit>(brix::Unit{});
            }))
            .detach();
      }
      return 0;
    default:
      return win::default_window_proc(window, message, wparam, lparam);
  }
}

}  // namespace kivora::hotspots
