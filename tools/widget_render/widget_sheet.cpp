/*
 * Renders the widget off screen in a fixed set of states and languages and tiles the results into
 * one picture. The public function makes one painter for the mode and scale, asks it for one
 * picture per scene and language, and copies each into its cell of the sheet. The painter sets up
 * the graphics devices, renderer, test platform and app once, and the paints share them along with
 * a single off-screen target, so a picture has to be read out before the next paint draws. Each
 * paint builds its own record, store and window, draws until the content settles, and then removes
 * the window. Failures travel up through TRY, so a sheet is returned either complete or as an
 * error.
 */
#include "tools/widget_render/widget_sheet.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/testing/temp_dir.h"
#include "framework/app/app.h"
#include "framework/app/context.h"
#include "framework/elements/div/div.h"
#include "framework/elements/img/img.h"
#include "framework/platform/test_platform.h"
#include "framework/platform/test_platform_window.h"
#include "framework/window/view.h"
#include "framework/window/window.h"
#include "framework_windows/direct_write/direct_write_text_system.h"
#include "framework_windows/directx_devices.h"
#include "framework_windows/directx_renderer/directx_renderer.h"
#include "host/gpu/present_target.h"
#include "kit/theme/theme.h"
#include "src/ui/state/ui_store.h"
#include "src/ui/widget/widget_view.h"
#include "tools/demo_service/png.h"

namespace widget_render {
namespace {

using kivora::ui::widget::kWidgetHeight;
using kivora::ui::widget::kWidgetWidth;
using kivora::ui::widget::WidgetView;
using scene_render::Picture;
namespace app = kivora::app;
namespace state = kivora::ui::state;

enum class Scene { Story, Preview, NoWallpapers, Fetching, NeedsDesigner };
// The order here is the order of the columns in the sheet, so moving an entry moves its pictures.
constexpr Scene kScenes[] = {Scene::Story, Scene::Preview, Scene::NoWallpapers, Scene::Fetching, Scene::NeedsDesigner};
constexpr size_t kDots = 12;
// Must stay below kDots and differ from the current entry, 2, so that the preview shows something
// other than the current story.
constexpr size_t kPreviewedDot = 4;

struct Sample {
  const char* title;
  const char* label;
  const char* image_title;
  const char* summary;
};
// The index is the language number: scene_record casts it straight to kivora::Language, so the
// order has to follow that enum. It also sets the order of the rows.
constexpr std::array<Sample, 3> kSamples{{
    {"Morning mist lifts over Lake Bled", "Daily Photo", "Lake Bled, Slovenia",
     "The island church rises from the mist as the first boats cross the still water, an hour after sunrise."},
    {"晨雾从布莱德湖面缓缓散去", "每日一图", "斯洛文尼亚 布莱德湖",
     "日出一小时后，第一批小船划过平静的湖面，岛上的教堂从薄雾中显现。"},
    {"ブレッド湖に朝霧が立ちのぼる", "今日の一枚", "スロベニア ブレッド湖",
     "日の出から一時間、最初の舟が静かな湖面を渡るころ、島の教会が霧の中から姿を現す。"},
}};

// A wallpaper of soft light, the same picture at any size: a sky from deep blue to rose
// over a dark hill line.
std::array<float, 3> wallpaper_colour(float u, float v) {
  // u and v are fractions of the width and height, with v growing downwards. The hill line stays
  // between 0.53 and 0.71; at u = 0 it lies near 0.645, so v = 0.6 is sky and v = 0.7 is hill.
  const float hill = 0.62f + 0.06f * std::sin(u * 7.0f) + 0.03f * std::sin(u * 19.0f + 1.0f);
  if (v > hill) return {24 + 20 * u, 34 + 10 * v, 52 + 8 * u};
  return {40 + 190 * v, 70 + 60 * v + 30 * u, 150 + 40 * (1 - v) - 30 * u};
}

// Averages a square of 2 * blur + 1 samples a side around each pixel: blur 0 takes one sample,
// blur 2 takes 25. Samples past an edge need no clamping, because the colour is computed from a
// formula and not read from a buffer.
std::vector<uint8_t> wallpaper_bgra(uint32_t width, uint32_t height, int blur) {
  std::vector<uint8_t> bgra(size_t{width} * height * 4);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      std::array<float, 3> sum{0, 0, 0};
      int count = 0;
      for (int dy = -blur; dy <= blur; ++dy) {
        for (int dx = -blur; dx <= blur; ++dx) {
          // Adding 0.5f first samples the pixel's centre and also turns the unsigned coordinate
          // into a float, so x = 0 with dx = -2 gives -1.5 and does not wrap.
          const std::array<float, 3> c = wallpaper_colour((x + 0.5f + dx) / width, (y + 0.5f + dy) / height);
          for (int i = 0; i < 3; ++i) sum[i] += c[i];
          ++count;
        }
      }
      uint8_t* p = &bgra[(size_t{y} * width + x) * 4];
      // The sums are in red, green, blue order and the bytes go out as blue, green, red, hence the
      // reversed indices.
      p[0] = static_cast<uint8_t>(sum[2] / count);
      p[1] = static_cast<uint8_t>(sum[1] / count);
      p[2] = static_cast<uint8_t>(sum[0] / count);
      p[3] = 255;
    }
  }
  return bgra;
}

// Builds the record for one scene. NoWallpapers is the case where neither flag is set and the
// strip is left as constructed. Story and Preview get the same record; paint tells them apart
// through the hovered dot.
app::CurrentWallpaperView scene_record(Scene scene, uint8_t language, const std::vector<std::string>& pictures) {
  const Sample& sample = kSamples[language];
  app::CurrentWallpaperView record;
  record.language = static_cast<kivora::Language>(language);
  record.accent = kivora::platform::kFallbackAccentPalette;
  record.refreshing = scene == Scene::Fetching;
  record.no_source = scene == Scene::NeedsDesigner;
  if (scene == Scene::Story || scene == Scene::Preview) {
    record.has_current = true;
    record.link_is_web = true;
    record.title = sample.title;
    record.source_label = sample.label;
    record.image_title = sample.image_title;
    record.content_text = sample.summary;
    record.published_local = "05-01 07:40";
    record.current_strip_index = 2;
    for (size_t i = 0; i < kDots; ++i) {
      app::StripEntry entry;
      entry.key = brix::SharedString("item-" + std::to_string(i));
      entry.title = sample.title;
      entry.source_label = sample.label;
      entry.image_title = sample.image_title;
      entry.published_local = "05-01 07:40";
      // Twelve entries share the few picture files in turn, so pictures must not be empty. With
      // three files, the current entry 2 shows file 2 and the previewed entry 4 shows file 1.
      entry.thumbnail_path = brix::SharedString(pictures[i % pictures.size()]);
      // Has to name the same entry as current_strip_index above.
      entry.is_current = i == 2;
      record.strip.push_back(std::move(entry));
    }
  }
  return record;
}

// The desktop under the widget: the wallpaper, and the widget's window over it.
struct StageView {
  std::shared_ptr<const brix::DecodedImage> wallpaper;
  brix::AnyView widget;
  brix::Div render(brix::Window& window, brix::Context<StageView>&) {
    brix::Div stage = brix::div();
    stage.style().size.width = stage.style().size.height = brix::Length::fraction(1);
    // Both children are positioned absolutely at full size, so they overlap; the picture is added
    // first and the widget lies over it.
    stage.style().position = brix::Position::Relative;
    brix::Img picture = brix::img(brix::ImageSource(wallpaper)).object_fit(brix::ObjectFit::Fill);
    picture.style().position = brix::Position::Absolute;
    picture.style().size.width = picture.style().size.height = brix::Length::fraction(1);
    brix::Div window_box = brix::div();
    window_box.style().position = brix::Position::Absolute;
    window_box.style().inset.left = window_box.style().inset.top = brix::Length::pixels(0);
    window_box.style().size.width = window_box.style().size.height = brix::Length::fraction(1);
    window_box.style().display = brix::Display::Flex;
    return std::move(stage)
        .child(brix::AnyElement(std::move(picture)))
        .child(brix::AnyElement(std::move(window_box).child(brix::view_element(widget, window))));
  }
};

// Holds what is costly to set up for one mode and scale, so that the scenes of a sheet can reuse
// it.
class WidgetPainter {
 public:
  // The steps depend on each other: the renderer needs the devices, the platform takes its sprite
  // atlas from the renderer, and the app is created on a platform that already has its text system
  // and atlas.
  static base::Result<std::unique_ptr<WidgetPainter>> create(bool dark, float scale) {
    auto painter = std::unique_ptr<WidgetPainter>(new WidgetPainter(dark, scale));
    painter->devices_ = TRY(brix_windows::DirectXDevices::create());
    painter->renderer_ =
        TRY(brix_windows::DirectXRenderer::create_for_target({}, painter->target_, *painter->devices_, false));
    painter->platform_->set_text_system(TRY(brix_windows::DirectWriteTextSystem::create()));
    painter->platform_->set_window_sprite_atlas(painter->renderer_->atlas());
    painter->app_ = brix::App::create(painter->platform_);
    painter->app_->borrow_mut()->set_reduce_motion(true);
    painter->app_->borrow_mut()->update([dark](brix::App& app) {
      brix_kit::Theme::install_default(app);
      brix_kit::Theme::change(dark ? brix_kit::ThemeMode::Dark : brix_kit::ThemeMode::Light, app);
    });
    // A fractional size is rounded up, so 100.5 would give 101 pixels. render_widget_sheet
    // computes its cells with the same formula, and the two must agree for the pictures to fill
    // their cells.
    const uint32_t width = static_cast<uint32_t>(std::ceil(kWidgetWidth * scale));
    const uint32_t height = static_cast<uint32_t>(std::ceil(kWidgetHeight * scale));
    painter->wallpaper_ = brix::DecodedImage::from_rgba(width, height, to_rgba(wallpaper_bgra(width, height, 0)));
    // The backdrop is the wallpaper at a quarter of its size, blurred.
    painter->backdrop_.width = (width + 3) / 4;
    // Adding 3 before the division rounds up: 10 pixels become 3, and a side of 1 still gives 1.
    painter->backdrop_.height = (height + 3) / 4;
    painter->backdrop_.id = brix::next_image_id();
    painter->backdrop_.bgra = std::make_shared<const std::vector<uint8_t>>(
        wallpaper_bgra(painter->backdrop_.width, painter->backdrop_.height, 2));
    for (size_t i = 0; i < 3; ++i) {
      // The strip entries refer to their thumbnails by path, so the files stay in the painter's
      // temporary folder for as long as it lives.
      const std::string path = (painter->pictures_dir_.path() / ("wallpaper-" + std::to_string(i) + ".png")).string();
      base::testing::write_file(path, kivora::demo::picture_png("preview-" + std::to_string(i), 960, 540));
      painter->pictures_.push_back(path);
    }
    TRY(painter->renderer_->resize(width, height));
    return painter;
  }

  // Draws one scene in a fresh store and window, so hover state from an earlier scene does not
  // carry over.
  base::Result<Picture> paint(Scene scene, uint8_t language) {
    brix::AnyWindowHandle handle;
    {
      // The enclosing block ends this borrow of the app before draw takes its own.
      brix::AppMut app = app_->borrow_mut();
      brix::Entity<state::UiStore> store = app->new_entity<state::UiStore>([&](brix::Context<state::UiStore>&) {
        state::UiStore made;
        made.widget = scene_record(scene, language, pictures_);
        // Comes from the same flag as the kit theme chosen in create, so the store and the theme
        // agree.
        made.theme_mode = dark_ ? 1 : 0;
        made.backdrop = backdrop_;
        made.backdrop_geometry = {true, backdrop_.width, backdrop_.height};
        made.widget_hovered = scene == Scene::Story || scene == Scene::Preview;
        if (scene == Scene::Preview) made.hovered_dot = kPreviewedDot;
        return made;
      });
      app->set_global(state::UiStoreHandle{store});
      handle = TRY(app->open_window<StageView>({}, [&](brix::Window&, brix::App& app) {
        brix::Entity<WidgetView> widget =
            app.new_entity<WidgetView>([&](brix::Context<WidgetView>& cx) { return WidgetView(store, nullptr, cx); });
        return app.new_entity<StageView>([&](brix::Context<StageView>&) {
          return StageView{wallpaper_, brix::AnyView::of(widget)};
        });
      }));
    }
    // The window opened just above is taken to be the last in the platform's list.
    std::shared_ptr<brix::TestWindowState> native = platform_->windows().back();
    native->content_size = {brix::Pixels(kWidgetWidth), brix::Pixels(kWidgetHeight)};
    native->scale_factor = scale_;
    // Laid over the wallpaper as a compositing desktop shows the widget's transparent window.
    native->background_appearance = 1;
    // The first frames measure the bar and the panel and start the thumbnails' decodes.
    for (int frame = 0; frame < 3; ++frame) {
      TRY(draw(handle, false));
      // Runs the work queued by the frame, so that its results can show in the next one.
      platform_->dispatcher()->run_until_parked();
    }
    // The three frames before this are drawn but not presented; the fourth is the one that reaches
    // the target.
    TRY(draw(handle, true));
    TRY(app_->borrow_mut()->update_window(handle.id,
                                          [](brix::AnyView, brix::Window& window, brix::App&) { window.remove(); }));
    return Picture{target_->width(), target_->height(), target_->pixels()};
  }

 private:
  WidgetPainter(bool dark, float scale) : dark_(dark), scale_(scale) {}

  // Swaps the first and third byte of each pixel, so 10, 20, 30, 255 becomes 30, 20, 10, 255.
  // Taking the buffer by value lets a temporary be converted without a copy.
  static std::vector<uint8_t> to_rgba(std::vector<uint8_t> bgra) {
    for (size_t i = 0; i + 3 < bgra.size(); i += 4) std::swap(bgra[i], bgra[i + 2]);
    return bgra;
  }

  // Two failures can come back: TRY returns one from reaching the window, and presented carries
  // one from the renderer out of the callback. Without present, the result stays at its initial
  // success.
  base::Result<void> draw(const brix::AnyWindowHandle& handle, bool present) {
    base::Result<void> presented;
    TRY(app_->borrow_mut()->update_window(handle.id, [&](brix::AnyView, brix::Window& window, brix::App& app) {
      window.paint_state().viewport_size = {brix::Pixels(kWidgetWidth), brix::Pixels(kWidgetHeight)};
      window.paint_state().scale_factor = scale_;
      window.refresh();
      brix::ArenaClearNeeded drawn = window.draw(app);
      if (present) presented = renderer_->present_swap_chain(window.rendered_frame().scene, false);
      // Comes after the present, so the frame's elements last until the renderer is done with the
      // scene.
      drawn.clear(app.element_arena());
    }));
    return presented;
  }

  bool dark_;
  float scale_;
  // Members are destroyed in reverse order, so the app goes first, then the platform, the renderer
  // and the devices it was built on, and this folder after them.
  base::testing::TempDir pictures_dir_;
  std::vector<std::string> pictures_;
  std::shared_ptr<const brix::DecodedImage> wallpaper_;
  app::BackdropImage backdrop_;
  std::optional<brix_windows::DirectXDevices> devices_;
  // Shared with the renderer, which draws into it, while paint reads the size and pixels back.
  std::shared_ptr<host::gpu::OffscreenTarget> target_ = std::make_shared<host::gpu::OffscreenTarget>();
  std::unique_ptr<brix_windows::DirectXRenderer> renderer_;
  std::shared_ptr<brix::TestPlatform> platform_ = std::make_shared<brix::TestPlatform>();
  std::shared_ptr<brix::AppCell> app_;
};

// Copies row by row at four bytes a pixel and clips at the right and bottom edges: 300 pixels
// placed at x = 600 in a picture 800 wide copy 200. x must not exceed into.width, since the
// subtraction is unsigned.
void blit(const Picture& from, Picture& into, uint32_t x, uint32_t y) {
  for (uint32_t row = 0; row < from.height && y + row < into.height; ++row) {
    const uint32_t width = std::min(from.width, into.width - x);
    std::memcpy(&into.pixels[(static_cast<size_t>(y + row) * into.width + x) * 4],
                &from.pixels[static_cast<size_t>(row) * from.width * 4], static_cast<size_t>(width) * 4);
  }
}

}  // namespace

base::Result<Picture> render_widget_sheet(bool dark, float scale) {
  std::unique_ptr<WidgetPainter> painter = TRY(WidgetPainter::create(dark, scale));
  const uint32_t cell_width = static_cast<uint32_t>(std::ceil(kWidgetWidth * scale));
  const uint32_t cell_height = static_cast<uint32_t>(std::ceil(kWidgetHeight * scale));
  Picture sheet;
  sheet.width = cell_width * static_cast<uint32_t>(std::size(kScenes));
  sheet.height = cell_height * static_cast<uint32_t>(kSamples.size());
  sheet.pixels.assign(static_cast<size_t>(sheet.width) * sheet.height * 4, 0);
  for (uint8_t language = 0; language < kSamples.size(); ++language) {
    for (size_t column = 0; column < std::size(kScenes); ++column) {
      // Column 2 in language 1 lands at two cell widths across and one cell height down.
      blit(TRY(painter->paint(kScenes[column], language)), sheet, static_cast<uint32_t>(column) * cell_width,
           language * cell_height);
    }
  }
  return sheet;
}

}  // namespace widget_render
