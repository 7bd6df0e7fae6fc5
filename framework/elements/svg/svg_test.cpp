#include "framework/elements/svg/svg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/testing/log_capture.h"
#include "framework/testing/recording_atlas.h"
#include "framework/testing/test_app.h"
#include "framework/window/view.h"
#include "framework/window/window.h"

namespace brix {
namespace {

using testing::LogCapture;

constexpr std::string_view kSquare =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect width="10" height="10"/></svg>)";

std::shared_ptr<const std::vector<uint8_t>> square_bytes() {
  return std::make_shared<const std::vector<uint8_t>>(kSquare.begin(), kSquare.end());
}

const Hsla kInk{0.6f, 0.5f, 0.4f, 0.8f};

// An icon of the size asked, coloured, with the document given as bytes.
Svg square_icon(float width, float height) {
  Svg icon = svg().bytes("square", square_bytes()).color(kInk);
  icon.style().size.width = Length::pixels(width);
  icon.style().size.height = Length::pixels(height);
  return icon;
}

struct IconView {
  std::function<Svg()> build;
  Div render(Window&, Context<IconView>&) { return div().child(AnyElement(build())); }
};

class SvgTest : public ::testing::Test {
 protected:
  testing::TestApp test;
  std::shared_ptr<testing::RecordingAtlas> atlas = std::make_shared<testing::RecordingAtlas>();
  AnyWindowHandle handle;

  void open(std::function<Svg()> build) {
    test.platform->set_window_sprite_atlas(atlas);
    AppMut app = test.borrow();
    base::Result<AnyWindowHandle> opened = app->open_window<IconView>({}, [&](Window&, App& app) {
      return app.new_entity<IconView>([&](Context<IconView>&) { return IconView{std::move(build)}; });
    });
    ASSERT_TRUE(opened);
    handle = *opened;
  }

  // Draws a frame at the scale and hands `check` what it rendered; `repaint` paints the icon
  // again even where the window would replay what it painted last.
  void draw(float scale, const std::function<void(const Frame&, Window&)>& check = {}, bool repaint = false) {
    AppMut app = test.borrow();
    ASSERT_TRUE(app->update_window(handle.id, [&](AnyView, Window& window, App& app) {
      if (repaint) window.refresh();
      window.paint_state().scale_factor = scale;
      window.draw(app).clear(app.element_arena());
      if (check) check(window.rendered_frame(), window);
    }));
  }

  std::vector<LogCapture::Line> errors() {
    std::vector<LogCapture::Line> found;
    for (LogCapture::Line& line : LogCapture::installed().take()) {
      if (line.level == base::log::Level::Error) found.push_back(std::move(line));
    }
    return found;
  }
};

TEST_F(SvgTest, TheIconIsRasterisedAtTwiceItsDeviceSizeAndShownAtHalf) {
  open([] { return square_icon(16.4f, 16.4f); });
  draw(1.5f, [&](const Frame& frame, Window&) {
    ASSERT_EQ(frame.scene.monochrome_sprites.size(), 1u);
    const MonochromeSprite& sprite = frame.scene.monochrome_sprites[0];
    EXPECT_EQ(sprite.bounds, (SceneBounds{{0, 0}, {25, 25}}));
    EXPECT_EQ(sprite.tile.bounds.size, (Size<int32_t>{50, 50}));
    EXPECT_EQ(sprite.color, kInk);
    EXPECT_TRUE(sprite.transformation.is_identity());
    EXPECT_EQ(sprite.pad, kStillSprite);
  });
}

TEST_F(SvgTest, WithoutATextColourNothingIsDrawnOrLogged) {
  open([] {
    Svg icon = svg().bytes("square", square_bytes());
    icon.style().size.width = icon.style().size.height = Length::pixels(10);
    return icon;
  });
  LogCapture::installed().take();
  draw(1, [](const Frame& frame, Window&) { EXPECT_TRUE(frame.scene.monochrome_sprites.empty()); });
  EXPECT_TRUE(errors().empty());
}

TEST_F(SvgTest, AZeroSizeIsLoggedInEveryFrameThatPaintsIt) {
  open([] { return square_icon(0, 10); });
  LogCapture::installed().take();
  for (int frame = 0; frame < 2; ++frame) {
    draw(
        1, [](const Frame& frame, Window&) { EXPECT_TRUE(frame.scene.monochrome_sprites.empty()); }, true);
    std::vector<LogCapture::Line> logged = errors();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].message.find("can't render at a zero size"), std::string::npos) << logged[0].message;
  }
}

TEST_F(SvgTest, TransformationsTurnAboutTheCentreAndTransitionOnlyWhenAsked) {
  struct Case {
    const char* name;
    Duration transition;
    bool reduce_motion;
    bool animated;
    float alpha;  // of the sprite's colour
  };
  const float half_turn = static_cast<float>(M_PI) / 2;
  for (const Case& c :
       {Case{"no transition asked", {}, false, false, kInk.a * 0.5f},
        Case{"a transition", Duration(0, 200'000'000), false, true, kInk.a},
        Case{"a transition under reduced motion", Duration(0, 200'000'000), true, false, kInk.a * 0.5f}}) {
    SCOPED_TRACE(c.name);
    test.borrow()->set_reduce_motion(c.reduce_motion);
    open([&] {
      SvgTransformation turn;
      turn.transition_duration = c.transition;
      turn.current.rotation = half_turn;
      turn.current.opacity = 0.5f;
      return square_icon(10, 10).with_transformation(turn);
    });
    draw(2, [&](const Frame& frame, Window&) {
      ASSERT_EQ(frame.scene.monochrome_sprites.size(), 1u);
      const MonochromeSprite& sprite = frame.scene.monochrome_sprites[0];
      const TransformationMatrix& m = sprite.transformation;
      EXPECT_NEAR(m.rotation_scale[0][0], 0, 1e-6);
      EXPECT_NEAR(m.rotation_scale[0][1], -1, 1e-6);
      // Device centre (10, 10) stays where it is.
      EXPECT_NEAR(m.rotation_scale[0][0] * 10 + m.rotation_scale[0][1] * 10 + m.translation[0], 10, 1e-4);
      EXPECT_NEAR(m.rotation_scale[1][0] * 10 + m.rotation_scale[1][1] * 10 + m.translation[1], 10, 1e-4);
      EXPECT_FLOAT_EQ(sprite.color.a, c.alpha);
      ASSERT_EQ(frame.sprite_animations.size(), c.animated ? 1u : 0u);
      if (c.animated) {
        const SpriteAnimation& moving = frame.sprite_animations[0];
        EXPECT_EQ(sprite.pad, 0u);
        EXPECT_EQ(moving.sprite_index, 0u);
        EXPECT_EQ(moving.duration, c.transition);
        EXPECT_EQ(moving.from, SpriteMotion{});
        EXPECT_FLOAT_EQ(moving.to.rotation, half_turn);
        EXPECT_FLOAT_EQ(moving.base_alpha, kInk.a) << "the renderer fades it from full opacity";
        EXPECT_EQ(moving.pivot, (Point<float>{5, 5}));
        EXPECT_EQ(moving.scale_factor, 2);
      }
    });
  }
}

TEST_F(SvgTest, AFileIsDrawnOnceReadAndTheViewIsToldWhenItIs) {
  const std::filesystem::path file = std::filesystem::path(::testing::TempDir()) / "svg_test_square.svg";
  std::ofstream(file, std::ios::binary) << kSquare;
  open([&] {
    Svg icon = svg().file_path(SharedString(file.string())).color(kInk);
    icon.style().size.width = icon.style().size.height = Length::pixels(10);
    return icon;
  });
  draw(1, [](const Frame& frame, Window&) { EXPECT_TRUE(frame.scene.monochrome_sprites.empty()) << "still loading"; });
  test.run_until_parked();
  {
    AppMut app = test.borrow();
    ASSERT_TRUE(app->update_window(handle.id, [](AnyView, Window& window, App&) {
      EXPECT_TRUE(window.invalidator()->is_dirty()) << "the view that asked was told";
    }));
  }
  draw(1, [](const Frame& frame, Window&) { EXPECT_EQ(frame.scene.monochrome_sprites.size(), 1u); });
  std::filesystem::remove(file);
}

TEST_F(SvgTest, AFileThatFailsToLoadIsLoggedInEveryPaintedFrame) {
  open([] {
    Svg icon = svg().file_path("/nonexistent/icon.svg").color(kInk);
    icon.style().size.width = icon.style().size.height = Length::pixels(10);
    return icon;
  });
  draw(1);
  test.run_until_parked();
  LogCapture::installed().take();
  for (int frame = 0; frame < 2; ++frame) {
    draw(
        1, [](const Frame& frame, Window&) { EXPECT_TRUE(frame.scene.monochrome_sprites.empty()); }, true);
    std::vector<LogCapture::Line> logged = errors();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].message.find("/nonexistent/icon.svg"), std::string::npos) << logged[0].message;
  }
}

}  // namespace
}  // namespace brix
