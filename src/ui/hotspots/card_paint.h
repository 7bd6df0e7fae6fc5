#pragma once

#include <memory>
#include <vector>

#include "base/result.h"
#include "src/core/feed/channel_wire.h"
#include "src/core/i18n/language.h"
#include "src/desktop/platform/accent.h"
#include "src/ui/hotspots/card_geometry.h"

namespace brix {
class PlatformAtlas;
class Scene;
class TextSystem;
struct LineLayout;
}  // namespace brix

// A card's picture: its texts shaped once per layout, then drawn as a scene for the window
// renderer, over and over as the dot breathes.
namespace kivora::hotspots {

// One visual line of shaped text: a stretch of a shaped paragraph, shifted to the line start.
struct CardLine {
  std::shared_ptr<const brix::LineLayout> layout;
  size_t first_run = 0, first_glyph = 0;  // where the line starts in the layout
  size_t end_run = 0, end_glyph = 0;      // where the next line starts (or the layout ends)
  float start_x = 0;                      // the layout's pen position at the line's start
};

struct CardText {
  std::vector<CardLine> title;
  std::vector<CardLine> description;
  float width = 0;   // logical pixels
  float height = 0;  // logical pixels: what place_card is given, scaled
};

// The title on up to two lines, the description on up to four, in the language's family.
CardText shape_card_text(brix::TextSystem& text_system, const FeedHotspot& hotspot, i18n::Language language);

struct CardLook {
  bool dark = false;
  platform::Rgb accent{};
  float scale = 1;
  // Where the breath is, 0 to 1: the ring grows and fades over one cycle.
  float breath = 0;
};

// The card, drawn into a scene the size of geometry.window; its glyphs come from `atlas`.
base::Result<void> paint_card(brix::Scene& scene, brix::PlatformAtlas& atlas, brix::TextSystem& text_system,
                              const CardText& text, const CardGeometry& geometry, const CardLook& look);

}  // namespace kivora::hotspots
