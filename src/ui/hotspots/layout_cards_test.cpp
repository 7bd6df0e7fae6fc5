/*
 * Checks layout_cards in two steps: a table runs one hotspot on one monitor through the scaling,
 * cropping and clamping, and a second test covers the order of the anchors and the empty inputs.
 * Expected points are screen coordinates, so those for a monitor that starts at x 1920 include
 * that offset.
 */
#include "src/ui/hotspots/layout_cards.h"

#include <gtest/gtest.h>

#include <vector>

namespace kivora::hotspots {
namespace {

using host::win::Point;
using host::win::Rect;

FeedHotspot at(int32_t x, int32_t y) { return FeedHotspot{.x = x, .y = y, .title = "t", .description = "d"}; }

TEST(LayoutCardsTest, TheImageCoversEachMonitorCentredAndPointsOutsideItStayOnTheMonitor) {
  struct Case {
    const char* what;
    std::pair<uint32_t, uint32_t> image;
    Rect monitor;
    FeedHotspot hotspot;
    Point expected;
  };
  const Rect landscape{0, 0, 1920, 1080};
  const Rect portrait_right{1920, 0, 1080, 1920};
  // The portrait case at 750 traced: the scale is 1920 / 1080, the drawn width about 3413 and the
  // left edge about 753, so x comes to about 3313 and is pulled back to 2999, the last column of
  // 1920 + 1080.
  const Case cases[] = {
      {"same shape: the centre", {1920, 1080}, landscape, at(500, 500), {960, 540}},
      {"same shape, half size: scaled up", {960, 540}, landscape, at(250, 750), {480, 810}},
      {"wider image: the sides are cropped", {3840, 1080}, landscape, at(500, 500), {960, 540}},
      {"wider image: a quarter in is the monitor's left edge", {3840, 1080}, landscape, at(250, 0), {0, 0}},
      {"wider image: a point cropped away is pulled in", {3840, 1080}, landscape, at(100, 500), {0, 540}},
      {"taller image: top and bottom are cropped", {1080, 1920}, landscape, at(500, 500), {960, 540}},
      {"portrait monitor right of the first", {1920, 1080}, portrait_right, at(500, 500), {2460, 960}},
      {"portrait monitor: cropped to its right edge", {1920, 1080}, portrait_right, at(750, 250), {2999, 480}},
      {"the far corner is the last pixel", {1920, 1080}, landscape, at(1000, 1000), {1919, 1079}},
      {"negative thousandths", {1920, 1080}, landscape, at(-200, -5), {0, 0}},
      {"beyond the image", {1920, 1080}, landscape, at(4000, 1200), {1919, 1079}},
      {"an image without size counts as one pixel", {0, 0}, landscape, at(500, 500), {960, 540}},
  };
  // One-element spans over the case's own fields keep the rows independent of each other.
  for (const Case& c : cases) {
    std::vector<CardAnchor> anchors = layout_cards(std::span(&c.hotspot, 1), c.image, std::span(&c.monitor, 1));
    ASSERT_EQ(anchors.size(), 1u) << c.what;
    EXPECT_EQ(anchors[0].point, c.expected) << c.what;
  }
}

TEST(LayoutCardsTest, AnchorsComeMonitorByMonitorWithEveryHotspot) {
  const std::vector<FeedHotspot> hotspots{at(0, 0), at(500, 500)};
  const std::vector<Rect> monitors{{0, 0, 1920, 1080}, {1920, 0, 1280, 720}};
  std::vector<CardAnchor> anchors = layout_cards(hotspots, {1920, 1080}, monitors);
  // Each entry reads hotspot index, monitor index, point. The centre of the second monitor is 1920
  // + 640 = 2560 across and 360 down.
  EXPECT_EQ(anchors,
            (std::vector<CardAnchor>{{0, 0, {0, 0}}, {1, 0, {960, 540}}, {0, 1, {1920, 0}}, {1, 1, {2560, 360}}}));
  EXPECT_TRUE(layout_cards(hotspots, {1920, 1080}, {}).empty()) << "no monitor, nowhere to show them";
  EXPECT_TRUE(layout_cards({}, {1920, 1080}, monitors).empty());
}

}  // namespace
}  // namespace kivora::hotspots
