/*
 * Draws one blurred card shadow on the software device and checks the byte counts that
 * release_shadow_coverage_grids returns around the draws, once on four lanes and once on eight.
 * Pixels from before and after a release must match.
 */
#include "framework_windows/shaders/shadow_grid_release.h"

#include <vector>

#include <gtest/gtest.h>

#include "framework/scene/primitives.h"
#include "framework_windows/shaders/program_ids.h"
#include "framework_windows/shaders/testing/shader_target.h"
#include "host/gpu/lane_width.h"

namespace brix_windows::shaders {
namespace {

// A card's blurred shadow, as the settings window's cards cast them.
std::vector<brix::Shadow> card_shadow() {
  brix::Shadow shadow;
  shadow.blur_radius = 8;
  shadow.bounds = {{0, 0}, {120, 110}};
  shadow.content_mask.bounds = {{0, 0}, {4096, 4096}};
  shadow.color = {0, 0, 0, 0.5f};
  // Leaves 24 pixels left, above and right of the shape and 30 below, three times the blur radius
  // or more for the fade.
  shadow.shape_bounds = {{24, 24}, {72, 56}};
  shadow.shape_corner_radii = {12, 12, 12, 12};
  return {shadow};
}

std::vector<uint8_t> draw_card_shadow(bool wide_lanes) {
  testing::ShaderTarget target(140, 130, wide_lanes);
  target.clear(1, 1, 1, 1);
  target.draw(shadow_vertex, shadow_pixel, card_shadow());
  return target.pixels();
}

TEST(ShadowGridReleaseTest, FreesWhatTheDrawnShadowsLeftAndTheNextDrawShowsTheSame) {
  for (const bool wide_lanes : {false, true}) {
    // Eight-lane grids are released only where this holds, so the counts would mean nothing
    // elsewhere.
    if (wide_lanes && !host::gpu::wide_lanes_available()) continue;
    SCOPED_TRACE(wide_lanes ? "eight lanes" : "four lanes");
    (void)release_shadow_coverage_grids();
    const std::vector<uint8_t> first = draw_card_shadow(wide_lanes);
    EXPECT_GT(release_shadow_coverage_grids(), 0u);
    // Nothing was drawn since the last release, so no grid is left to count.
    EXPECT_EQ(release_shadow_coverage_grids(), 0u);
    // Made anew for the next shadow, with the same pixels.
    EXPECT_EQ(draw_card_shadow(wide_lanes), first);
    EXPECT_GT(release_shadow_coverage_grids(), 0u);
  }
}

}  // namespace
}  // namespace brix_windows::shaders
