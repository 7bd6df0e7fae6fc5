#pragma once

#include "src/ui/hotspots/hotspot_cards.h"

namespace kivora {

// Card windows drawn by the window renderer, one renderer per window over devices made once,
// with the first card.
hotspots::CardSurfaceFactory hotspot_card_surfaces();

}  // namespace kivora
