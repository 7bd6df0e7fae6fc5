// An entity view of the app's shape (a root view that places a nested entity view, a
// stateless card and a text) drawn through whole frames and the window renderer, with view
// retention on and off: every frame's picture must be the same, byte for byte.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/elements/div/div.h"
#include "framework/elements/text/text_element.h"
#include "framework/testing/test_app.h"
#include "framework/window/stateless_view.h"
#include "framework/window/view.h"
#include "framework/window/window.h"
#include "framework_windows/direct_write/direct_write_text_system.h"
#include "framework_windows/directx_devices.h"
#include "framework_windows/directx_renderer/directx_renderer.h"
#include "host/gpu/present_target.h"
#include "tools/scene_render/png_image.h"
#include "tools/scene_render/testing/reference_picture.h"

namespace kivora::ui::glue {
namespace {

using scene_render::Picture;

// The window's size and, at the scale factor of 1 set for each frame, also the picture's size in
// pixels: 220 by 140.
constexpr float kWidth = 220;
constexpr float kHeight = 140;

brix::Div sized_box(float width, float height, brix::Hsla color) {
  brix::Div box = brix::div();
  box.style().size = {brix::Length::pixels(width), brix::Length::pixels(height)};
  brix::Background fill;
  fill.solid = color;
  box.style().background = fill;
  return box;
}

// The nested entity view: a swatch of its colour with a label.
struct Swatch {
  // Kept in the entity, so a frame step can change it without touching the board.
  brix::Hsla color;
  brix::Div render(brix::Window&, brix::Context<Swatch>&) {
    return std::move(sized_box(120, 36, color).id("swatch")).child(brix::SharedString("swatch"));
  }
};

// A card without an entity, as the settings pages place theirs.
struct SwatchCard {
  static constexpr char kTypeName[] = "kivora::ui::glue::SwatchCard";
  // The card has no entity to hold this. The board passes it in at each render, so a new colour
  // shows only when the board itself renders again.
  brix::Hsla color;
  brix::AnyElement render(brix::Window&, brix::App&) && {
    return brix::AnyElement(std::move(sized_box(160, 30, color).id("header")).child(brix::SharedString("card")));
  }
};

// The root view. It refers to the swatch by its entity and holds the card's colour and the caption
// itself, so the two kinds of change can be made separately: one in the nested view, one in the
// root.
struct Board {
  brix::Entity<Swatch> swatch;
  brix::Hsla card_color;
  brix::SharedString caption;
  brix::Div render(brix::Window& window, brix::Context<Board>&) {
    brix::Div column = sized_box(kWidth, kHeight, {0, 0, 0.96f, 1}).id("board");
    column.style().display = brix::Display::Flex;
    column.style().flex_direction = brix::FlexDirection::Column;
    return std::move(column)
        .child(brix::view_element(brix::AnyView::of(swatch), window))
        .child(brix::stateless_view(SwatchCard{card_color}, window))
        .child(brix::text(caption));
  }
};

// What happens before each frame.
using Step = std::function<void(brix::App&, const brix::Entity<Board>&)>;

// Four frames: the first drawing, a change in the nested view, a change in the root view, and no
// change. The test's checks go by these positions, so a step added in between shifts the indexes
// they use.
const std::vector<Step>& frame_steps() {
  static const std::vector<Step> steps{
      [](brix::App&, const brix::Entity<Board>&) {},
      [](brix::App& app, const brix::Entity<Board>& board) {
        brix::Entity<Swatch> swatch = app.read_entity(board).swatch;
        // Only the swatch is notified. The board stays untouched, which is what lets the retained
        // path render the nested view alone.
        app.update_entity(swatch, [](Swatch& s, brix::Context<Swatch>& cx) {
          s.color = {0.6f, 0.7f, 0.45f, 1};
          cx.notify();
        });
      },
      [](brix::App& app, const brix::Entity<Board>& board) {
        // Changes the card and the caption together, both drawn by the board, and leaves the
        // swatch as the step before made it.
        app.update_entity(board, [](Board& b, brix::Context<Board>& cx) {
          b.caption = "caption changed";
          b.card_color = {0.1f, 0.8f, 0.5f, 1};
          cx.notify();
        });
      },
      [](brix::App&, const brix::Entity<Board>&) {},
  };
  return steps;
}

// One picture per step, drawn with the retention switch as given, and what the retained path
// counted in each.
std::vector<Picture> draw_frames(bool retention, std::vector<brix::RetainedDrawCounts>* counts = nullptr) {
  std::vector<Picture> pictures;
  base::Result<brix_windows::DirectXDevices> devices = brix_windows::DirectXDevices::create();
  // Failures are reported with EXPECT and an early return, because googletest's ASSERT macros need
  // a function that returns void. The caller then sees too few pictures and stops at its size
  // check.
  EXPECT_TRUE(devices.ok());
  if (!devices.ok()) return pictures;
  auto target = std::make_shared<host::gpu::OffscreenTarget>();
  auto renderer = brix_windows::DirectXRenderer::create_for_target({}, target, devices.value(), false);
  EXPECT_TRUE(renderer.ok());
  if (!renderer.ok()) return pictures;
  EXPECT_TRUE(renderer.value()->resize(static_cast<uint32_t>(kWidth), static_cast<uint32_t>(kHeight)).ok());
  auto platform = std::make_shared<brix::TestPlatform>();
  auto text_system = brix_windows::DirectWriteTextSystem::create();
  EXPECT_TRUE(text_system.ok());
  if (!text_system.ok()) return pictures;
  platform->set_text_system(std::move(text_system).take());
  // The window has to put its glyphs and images into the atlas that the renderer draws from, so
  // this is set before the app and its window exist.
  platform->set_window_sprite_atlas(renderer.value()->atlas());
  brix::testing::TestApp test{platform, brix::App::create(platform)};

  // Filled by the callback that opens the window; the steps dereference it only after the opening
  // has been checked.
  std::optional<brix::Entity<Board>> board;
  // The variable counts while the window opens and is removed right after, so it does not reach
  // other tests in the process. The window keeps the setting, as the check in each frame confirms.
  setenv("BRIX_VIEW_RETENTION", retention ? "1" : "0", 1);
  base::Result<brix::AnyWindowHandle> window =
      test.borrow()->open_window<Board>({}, [&](brix::Window&, brix::App& app) {
        brix::Entity<Swatch> swatch = app.new_entity<Swatch>([](brix::Context<Swatch>&) {
          return Swatch{{0.02f, 0.8f, 0.55f, 1}};
        });
        board = app.new_entity<Board>([&](brix::Context<Board>&) {
          return Board{swatch, {0.55f, 0.6f, 0.5f, 1}, "a caption"};
        });
        return *board;
      });
  unsetenv("BRIX_VIEW_RETENTION");
  EXPECT_TRUE(window.ok());
  if (!window.ok()) return pictures;

  for (const Step& step : frame_steps()) {
    brix::AppMut app = test.borrow();
    step(*app, *board);
    EXPECT_TRUE(app->update_window(window->id, [&](brix::AnyView, brix::Window& w, brix::App& app) {
      EXPECT_EQ(w.view_retention_enabled(), retention);
      w.paint_state().viewport_size = {brix::Pixels(kWidth), brix::Pixels(kHeight)};
      w.paint_state().scale_factor = 1;
      // The frame's elements are dropped from the arena here; what is presented below is the scene
      // kept in the window's rendered frame.
      w.draw(app).clear(app.element_arena());
      // Taken after each draw, as the numbers are those of a single frame: the test expects 1, 1
      // and 0 rendered views for the last three frames, not a growing sum.
      if (counts) counts->push_back(w.retained().counts);
      EXPECT_TRUE(renderer.value()->present_swap_chain(w.rendered_frame().scene, false).ok());
    }));
    // Taken before the next step, because all frames are drawn into the same target.
    pictures.push_back({target->width(), target->height(), target->pixels()});
  }
  return pictures;
}

TEST(EntityViewRetentionTest, EveryFrameIsTheSamePictureWithRetentionOnAndOff) {
  std::vector<brix::RetainedDrawCounts> counts;
  // Each call creates its own devices, app and window, so nothing retained in the first run can
  // help the second.
  std::vector<Picture> on = draw_frames(true, &counts);
  std::vector<Picture> off = draw_frames(false);
  // Also catches a setup that failed early and returned no pictures, before the frames are
  // indexed.
  ASSERT_EQ(on.size(), frame_steps().size());
  ASSERT_EQ(off.size(), on.size());
  for (size_t frame = 0; frame < on.size(); ++frame) {
    // Written before the comparisons of the frame, so that a picture is there to look at when one
    // of them fails.
    ASSERT_TRUE(
        scene_render::write_png(::testing::TempDir() + "entity_view_frame_" + std::to_string(frame) + ".png", on[frame])
            .ok());
    EXPECT_EQ(on[frame].width, static_cast<uint32_t>(kWidth)) << frame;
    EXPECT_EQ(on[frame].height, static_cast<uint32_t>(kHeight)) << frame;
    EXPECT_TRUE(on[frame].pixels == off[frame].pixels) << "frame " << frame;
  }
  // Without these two checks the comparison above would also hold if a change never reached the
  // screen in either run.
  EXPECT_FALSE(on[1].pixels == on[0].pixels) << "the nested view's change shows";
  EXPECT_FALSE(on[2].pixels == on[1].pixels) << "the root view's change shows";
  EXPECT_TRUE(on[3].pixels == on[2].pixels) << "a frame without a change";
  // The nested view, told of its change, renders alone and is spliced into the root view's
  // kept node; the root view, told of its own, renders and replays the nested one.
  ASSERT_EQ(counts.size(), on.size());
  // One rendered view of the two: the swatch renders and the board does not.
  EXPECT_EQ(counts[1].views_rendered, 1u);
  EXPECT_EQ(counts[1].nodes_spliced, 1u);
  // Again one, now the board. The stateless card is rendered with it but is not counted as a view
  // of its own.
  EXPECT_EQ(counts[2].views_rendered, 1u);
  EXPECT_EQ(counts[2].nodes_replayed, 1u);
  // With no view notified, the whole picture comes from what was kept.
  EXPECT_EQ(counts[3].views_rendered, 0u);
  const char* source = std::getenv("KIVORA_SOURCE_DIR");
  ASSERT_NE(source, nullptr) << "KIVORA_SOURCE_DIR names the source tree";
  // Frame 2 is the one to compare with the stored picture, since it shows both changes at once:
  // the swatch's new colour from the step before and the board's new caption and card colour.
  scene_render::expect_reference_picture(on[2], std::string(source) + "/src/ui/glue/testdata/entity_view.png",
                                         "entity_view", 2);
}

}  // namespace
}  // namespace kivora::ui::glue
