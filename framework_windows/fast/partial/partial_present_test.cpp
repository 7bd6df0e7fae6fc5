#include "framework_windows/fast/partial/partial_present.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework_windows/fast/partial/damage_region.h"
#include "framework_windows/testing/offscreen_renderer.h"
#include "framework_windows/testing/partial_frames.h"
#include "framework_windows/testing/png_files.h"
#include "host/shell/testing/scoped_env.h"

namespace brix_windows {
namespace {

using testing::ChangingFrame;

// One window drawn two ways: presenting only what changed, and redrawing every frame whole.
class TwoWindows {
 public:
  explicit TwoWindows(const ChangingFrame& first)
      : partial_(make(first, "1")), whole_(make(first, "0")), width_(first.width), height_(first.height) {}

  // Presents the frame in both; false (with the pictures saved) when they differ anywhere.
  void present(const ChangingFrame& frame, const std::string& step) {
    if (frame.width != width_ || frame.height != height_) {
      ASSERT_TRUE(partial_->renderer->resize(frame.width, frame.height).ok());
      ASSERT_TRUE(whole_->renderer->resize(frame.width, frame.height).ok());
      width_ = frame.width;
      height_ = frame.height;
    }
    for (testing::OffscreenRenderer* r : {partial_.get(), whole_.get()}) {
      brix::Scene scene = testing::changing_scene(*r->renderer->atlas(), frame);
      base::Result<void> presented = r->renderer->present_swap_chain(scene, false);
      ASSERT_TRUE(presented.ok()) << step << ": " << presented.error().to_string();
    }
    const std::vector<uint8_t> shown = partial_->target->pixels(), expected = whole_->target->pixels();
    ASSERT_EQ(shown.size(), expected.size()) << step;
    const size_t differing = testing::differing_bytes(shown, expected);
    EXPECT_EQ(differing, 0u) << step << ": partial " << testing::save_png("partial_" + step, shown, width_, height_)
                             << ", whole " << testing::save_png("whole_" + step, expected, width_, height_);
  }

  const PartialPresentState& state() const { return partial_->renderer->partial_present(); }
  // The picture the partial window shows, as a PNG to look at.
  std::string save(const std::string& name) const {
    return testing::save_png(name, partial_->target->pixels(), width_, height_);
  }

 private:
  static std::unique_ptr<testing::OffscreenRenderer> make(const ChangingFrame& first, const char* partial) {
    host::shell::testing::ScopedEnv redraw("BRIX_PARTIAL_REDRAW", partial);
    return std::make_unique<testing::OffscreenRenderer>(first.width, first.height);
  }

  std::unique_ptr<testing::OffscreenRenderer> partial_, whole_;
  uint32_t width_, height_;
};

// How a partial frame reached the back buffer.
enum class FrameDrawn { whole, in_rects, unchanged };

struct FrameStep {
  const char* name;
  void (*change)(ChangingFrame&);
  FrameDrawn drawn;  // with the panel painted straight into the window
};

const FrameStep kFrameSteps[] = {
    {"first", [](ChangingFrame&) {}, FrameDrawn::whole},
    {"hover", [](ChangingFrame& f) { f.hovered = 2; }, FrameDrawn::in_rects},
    {"hover_next", [](ChangingFrame& f) { f.hovered = 3; }, FrameDrawn::in_rects},
    {"hover_off", [](ChangingFrame& f) { f.hovered = -1; }, FrameDrawn::in_rects},
    {"scroll_down", [](ChangingFrame& f) { f.scroll = 40; }, FrameDrawn::in_rects},
    {"scroll_more", [](ChangingFrame& f) { f.scroll = 80; }, FrameDrawn::in_rects},
    {"scroll_up", [](ChangingFrame& f) { f.scroll = 50; }, FrameDrawn::in_rects},
    {"text_edit", [](ChangingFrame& f) { f.label = "Wallpaper settingz"; }, FrameDrawn::in_rects},
    {"image_swap", [](ChangingFrame& f) { f.image = 1; }, FrameDrawn::in_rects},
    {"panel_moved", [](ChangingFrame& f) { f.panel_x = 12, f.panel_y = 9; }, FrameDrawn::in_rects},
    {"unchanged", [](ChangingFrame&) {}, FrameDrawn::unchanged},
    {"resized", [](ChangingFrame& f) { f.width = 700, f.height = 430; }, FrameDrawn::whole},
    {"hover_after_resize", [](ChangingFrame& f) { f.hovered = 5; }, FrameDrawn::in_rects},
    {"scroll_after_resize", [](ChangingFrame& f) { f.scroll = 90; }, FrameDrawn::in_rects},
};

// Every partial present shows exactly what a whole redraw of the same frame shows, byte for
// byte, whether the panel is painted into the window or composited from a retained layer's
// tiles (which such frames draw whole).
TEST(PartialPresent, EveryFrameEqualsItsWholeRedraw) {
  for (bool panel_as_layer : {false, true}) {
    SCOPED_TRACE(panel_as_layer ? "panel from layer tiles" : "panel painted");
    ChangingFrame frame;
    frame.panel_as_layer = panel_as_layer;
    TwoWindows windows(frame);
    for (const FrameStep& step : kFrameSteps) {
      step.change(frame);
      windows.present(frame, std::string(step.name) + (panel_as_layer ? "_layer" : ""));
      const std::optional<PartialCanvas>& canvas = windows.state().canvas;
      if (panel_as_layer) {
        EXPECT_FALSE(canvas) << step.name;
        continue;
      }
      ASSERT_TRUE(canvas) << step.name;
      switch (step.drawn) {
        case FrameDrawn::whole:
          EXPECT_FALSE(canvas->changed) << step.name;
          break;
        case FrameDrawn::unchanged:
          ASSERT_TRUE(canvas->changed) << step.name;
          EXPECT_TRUE(canvas->changed->empty()) << step.name;
          break;
        case FrameDrawn::in_rects:
          ASSERT_TRUE(canvas->changed) << step.name;
          EXPECT_FALSE(canvas->changed->empty()) << step.name;
          break;
      }
    }
    windows.save(panel_as_layer ? "partial_present_layer_last" : "partial_present_last");
  }
}

// A list scrolled by 40 pixels: the rows' pixels move, and only the band the scroll uncovers
// (with the rows that enter it) is drawn, and where the row that left the list was.
TEST(PartialPresent, AScrollMovesTheListAndDrawsTheUncoveredBand) {
  testing::OffscreenRenderer r(640, 400);
  ChangingFrame frame;
  const std::optional<DrawPlan> before = DrawPlan::build(testing::changing_scene(*r.renderer->atlas(), frame), {});
  frame.scroll = 40;
  const std::optional<DrawPlan> after = DrawPlan::build(testing::changing_scene(*r.renderer->atlas(), frame), {});
  ASSERT_TRUE(before && after);
  const std::optional<DamageRegion> region = DamageRegion::compute(*before, *after, {0, 0, 640, 400});
  ASSERT_TRUE(region && region->scroll);
  // The list's rows are clipped to (220, 60)-(440, 380).
  EXPECT_EQ(region->scroll->source, (PlanRect{220, 100, 440, 380}));
  EXPECT_EQ(region->scroll->destination, (PlanRect{220, 60, 440, 340}));
  EXPECT_EQ(region->rects, (std::vector<PlanRect>{{220, 340, 440, 380}, {220, 60, 440, 95}}));
}

TEST(PartialPresent, DeviceRectanglesAreTruncatedAndSaturated) {
  EXPECT_EQ(rects_to_device_rects({{1.9f, -2.5f, 3e10f, NAN}}), (std::vector<host::gpu::Rect>{{1, -2, INT32_MAX, 0}}));
}

}  // namespace
}  // namespace brix_windows
