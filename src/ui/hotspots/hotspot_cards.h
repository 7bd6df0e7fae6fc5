#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "framework/scheduler/executor.h"
#include "host/win/types.h"
#include "src/ui/hotspots/overlay_state.h"

namespace brix {
class PlatformAtlas;
class Scene;
class TextSystem;
}  // namespace brix

// The hotspot cards' windows: one small layered window per card of the group that is up, on
// every monitor, beneath the other windows. They never take the focus or a taskbar entry,
// and clicks pass through them except on the card itself, which opens the article.
namespace kivora::hotspots {

inline constexpr std::string_view kHotspotLayerClass = "kivora_hotspot_layer";

// Where a card window's frames go: the window renderer, which only the launch knows.
class CardSurface {
 public:
  virtual ~CardSurface() = default;
  // The atlas the frame's sprites must come from.
  virtual brix::PlatformAtlas& atlas() = 0;
  virtual base::Result<void> present(const brix::Scene& scene, uint32_t width, uint32_t height) = 0;
};
using CardSurfaceFactory = std::function<base::Result<std::unique_ptr<CardSurface>>(host::win::WindowHandle)>;

struct CardServices {
  std::shared_ptr<brix::TextSystem> text_system;
  CardSurfaceFactory surfaces;
  // A click on a card.
  std::function<void()> open_article;
  // Where the cards' timed steps run; without them nothing steps the cards but
  // step_hotspot_cards.
  std::optional<brix::ForegroundExecutor> foreground;
  std::optional<brix::BackgroundExecutor> timers;
};

// Takes over the UI thread's cards: from now on every change of the overlay's state reaches
// the windows. No window (and no window class) until a card is to be shown.
void create_hotspot_cards(CardServices services);
// Brings the windows in line with the overlay's state; nothing before create_hotspot_cards.
void update_hotspot_cards(HotspotOverlayState::Clock::time_point now = HotspotOverlayState::Clock::now());
// One timed step: the next group once the current one has had its seconds, and the dots'
// breath at `now`.
void step_hotspot_cards(HotspotOverlayState::Clock::time_point now);

// The card windows on screen, monitor by monitor.
std::vector<host::win::WindowHandle> hotspot_card_windows();

// The procedure of every window of the class kHotspotLayerClass.
int64_t hotspot_layer_wndproc(host::win::WindowHandle window, uint32_t message, uint64_t wparam, int64_t lparam);

}  // namespace kivora::hotspots
