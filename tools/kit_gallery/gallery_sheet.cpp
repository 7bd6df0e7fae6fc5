/*
 * Draws the gallery without a real window and assembles it into one picture: a header line, then
 * for each control its name and five cells. render_sheet lays out the grid and asks a single
 * CellPainter for one cell at a time. The painter opens a window on the test platform, draws it,
 * feeds it the input that brings about the state, draws and presents it again, and takes the
 * pixels from the offscreen target. blit then copies them to their place in the sheet. The cells
 * share one App, one renderer and one target, so each must be finished and copied out before the
 * next begins.
 */
#include "tools/kit_gallery/gallery_sheet.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "framework/app/app.h"
#include "framework/app/context.h"
#include "framework/platform/test_platform.h"
#include "framework/platform/test_platform_window.h"
#include "framework/testing/test_app.h"
#include "framework/window/view.h"
#include "framework/window/window.h"
#include "framework_windows/direct_write/direct_write_text_system.h"
#include "framework_windows/directx_devices.h"
#include "framework_windows/directx_renderer/directx_renderer.h"
#include "host/gpu/present_target.h"
#include "kit/layout/flex.h"
#include "kit/layout/style_ops.h"
#include "tools/kit_gallery/gallery_rows.h"

namespace kit_gallery {

namespace {

using scene_render::Picture;

enum class CellState { Normal, Hover, Pressed, Focused, Disabled };
// The column index reads both this array and kStateNames, so the two need the same order and
// length. The count also sets the sheet's width.
constexpr CellState kStates[] = {CellState::Normal, CellState::Hover, CellState::Pressed, CellState::Focused,
                                 CellState::Disabled};
constexpr const char* kStateNames[] = {"Normal", "Hover", "Pressed", "Focused", "Disabled"};
constexpr float kLabelWidth = 150;
constexpr float kHeaderHeight = 32;

using CellBuild = std::function<brix::AnyElement(brix::Window&, brix::App&)>;

// A cell's window: the control inset by the padding on the theme's background.
struct CellView {
  // Called anew at each draw of the window, at least twice a cell, so a build function must not
  // use up what it captured.
  std::shared_ptr<CellBuild> build;
  brix::Div render(brix::Window& window, brix::Context<CellView>& cx) {
    const brix_kit::Theme& theme = brix_kit::Theme::global(cx.app());
    brix::Div cell = brix_kit::v_flex();
    brix::StyleRefinement& style = cell.style();
    brix_kit::set_size(style, brix::Length::fraction(1), brix::Length::fraction(1));
    brix_kit::set_padding(style, brix::Pixels(kCellPadding), brix::Pixels(kCellPadding));
    // In a vertical flex this centres the control in the cell's height, while align_items keeps it
    // at the left edge at its own width.
    style.justify_content = brix::AlignContent::Center;
    style.align_items = brix::AlignItems::Start;
    brix_kit::set_background(style, theme.colors.background);
    brix_kit::set_text(style, theme.colors.foreground, theme.font_size);
    style.text.font_family = theme.font_family;
    return std::move(cell).child((*build)(window, cx.app()));
  }
};

// Draws cells one at a time into the renderer's offscreen target, each in a window of its own.
class CellPainter {
 public:
  // The renderer comes first because the platform is given its atlas: windows then put their
  // sprites where the renderer looks for them. Text system and atlas are both in place before the
  // App exists, and the default theme is installed before its mode is changed.
  static base::Result<std::unique_ptr<CellPainter>> create(brix_kit::ThemeMode mode, float scale) {
    auto painter = std::unique_ptr<CellPainter>(new CellPainter(scale));
    painter->devices_ = TRY(brix_windows::DirectXDevices::create());
    painter->renderer_ =
        TRY(brix_windows::DirectXRenderer::create_for_target({}, painter->target_, *painter->devices_, false));
    painter->platform_->set_text_system(TRY(brix_windows::DirectWriteTextSystem::create()));
    painter->platform_->set_window_sprite_atlas(painter->renderer_->atlas());
    painter->cell_ = brix::App::create(painter->platform_);
    painter->cell_->borrow_mut()->update([mode](brix::App& app) {
      brix_kit::Theme::install_default(app);
      brix_kit::Theme::change(mode, app);
    });
    return painter;
  }

  base::Result<Picture> paint(float width, float height, CellBuild build, CellState state, float pointer_x,
                              float pointer_y, const std::function<void(brix::Window&, brix::App&)>& prepare = {}) {
    // Rounded up so that a fractional size loses no edge: 150 wide at scale 1.25 is 187.5, which
    // makes 188 device pixels.
    uint32_t device_width = static_cast<uint32_t>(std::ceil(width * scale_));
    uint32_t device_height = static_cast<uint32_t>(std::ceil(height * scale_));
    TRY(renderer_->resize(device_width, device_height));
    auto shared_build = std::make_shared<CellBuild>(std::move(build));
    brix::AnyWindowHandle handle;
    {
      // The block ends this borrow of the App before draw takes its own.
      brix::AppMut app = cell_->borrow_mut();
      handle = TRY(app->open_window<CellView>({}, [&](brix::Window&, brix::App& app) {
        return app.new_entity<CellView>([&](brix::Context<CellView>&) { return CellView{shared_build}; });
      }));
    }
    // The window just opened is taken to be the last in the platform's list.
    std::shared_ptr<brix::TestWindowState> native = platform_->windows().back();
    native->content_size = size_ = {brix::Pixels(width), brix::Pixels(height)};
    native->scale_factor = scale_;
    native->on_hover_status_change.call(true);
    // The input below needs a drawn frame to find the control in. Neither this draw nor the one
    // after prepare is presented, since only the final look is wanted.
    TRY(draw(handle, false));
    if (prepare) {
      TRY(cell_->borrow_mut()->update_window(
          handle.id, [&](brix::AnyView, brix::Window& window, brix::App& app) { prepare(window, app); }));
      TRY(draw(handle, false));
    }
    // Moves the row's pointer position from the control to the window: 16 becomes 28 with the
    // padding of 12.
    brix::Point<brix::Pixels> at{brix::Pixels(kCellPadding + pointer_x), brix::Pixels(kCellPadding + pointer_y)};
    switch (state) {
      case CellState::Hover:
        native->on_input.call(brix::MouseMoveEvent{at, std::nullopt, {}});
        break;
      case CellState::Pressed:
        native->on_input.call(brix::MouseMoveEvent{at, std::nullopt, {}});
        // No release follows, so the control is still held down when the last draw happens.
        native->on_input.call(brix::MouseDownEvent{brix::MouseButton::Left, at, {}, 1});
        break;
      case CellState::Focused: {
        // A key makes the keyboard the window's input, so the focus shows as it does for Tab.
        base::Result<brix::Keystroke> tab = brix::Keystroke::parse("tab");
        native->on_input.call(brix::KeyDownEvent{*tab});
        TRY(cell_->borrow_mut()->update_window(
            handle.id, [](brix::AnyView, brix::Window& window, brix::App& app) { window.focus_next(app); }));
        break;
      }
      case CellState::Normal:
      // Nothing to send: render_sheet already had the control built as disabled.
      case CellState::Disabled:
        break;
    }
    TRY(draw(handle, true));
    TRY(cell_->borrow_mut()->update_window(handle.id,
                                           [](brix::AnyView, brix::Window& window, brix::App&) { window.remove(); }));
    // Read before the next paint, which resizes the shared target and draws over it.
    return Picture{target_->width(), target_->height(), target_->pixels()};
  }

 private:
  explicit CellPainter(float scale) : scale_(scale) {}

  // Draws the window once at the size paint stored in size_. Failures come by two ways: TRY
  // returns that of the update itself, while that of presenting is carried out of the callback in
  // a variable, which stays a success when nothing is presented.
  base::Result<void> draw(const brix::AnyWindowHandle& handle, bool present) {
    base::Result<void> presented;
    TRY(cell_->borrow_mut()->update_window(handle.id, [&](brix::AnyView, brix::Window& window, brix::App& app) {
      window.paint_state().viewport_size = size_;
      window.paint_state().scale_factor = scale_;
      window.refresh();
      brix::ArenaClearNeeded drawn = window.draw(app);
      if (present) presented = renderer_->present_swap_chain(window.rendered_frame().scene, false);
      // Comes after presenting, so the arena is cleared only once the frame's scene has been used.
      drawn.clear(app.element_arena());
    }));
    return presented;
  }

  float scale_;
  brix::Size<brix::Pixels> size_;
  // Members are destroyed in reverse order: the App goes first, then the platform, the renderer,
  // its target and last the devices the renderer was created on. Keep that order when adding one.
  std::optional<brix_windows::DirectXDevices> devices_;
  std::shared_ptr<host::gpu::OffscreenTarget> target_ = std::make_shared<host::gpu::OffscreenTarget>();
  std::unique_ptr<brix_windows::DirectXRenderer> renderer_;
  std::shared_ptr<brix::TestPlatform> platform_ = std::make_shared<brix::TestPlatform>();
  std::shared_ptr<brix::AppCell> cell_;
};

// Copies four bytes a pixel and cuts off what passes the right or bottom edge, which rounding can
// cause. At scale 1.005 the last column starts at 1115.55, rounded to 1116, and is 242 wide, but
// the sheet has 1357 columns, so 241 are copied. x must not exceed the sheet's width, as the
// subtraction is unsigned.
void blit(const Picture& from, Picture& into, uint32_t x, uint32_t y) {
  for (uint32_t row = 0; row < from.height && y + row < into.height; ++row) {
    uint32_t width = std::min(from.width, into.width - x);
    std::memcpy(&into.pixels[(static_cast<size_t>(y + row) * into.width + x) * 4],
                &from.pixels[static_cast<size_t>(row) * from.width * 4], static_cast<size_t>(width) * 4);
  }
}

// The colour is looked up at draw time, so it follows the mode the painter set. Without wrapping,
// a long name stays on one line.
CellBuild text_cell(std::string text) {
  return [text = std::move(text)](brix::Window&, brix::App& app) {
    brix::Div label = brix::div().child(brix::SharedString(text));
    label.style().text.color = brix_kit::Theme::global(app).colors.muted_foreground;
    label.style().text.white_space = brix::WhiteSpace::Nowrap;
    return brix::AnyElement(std::move(label));
  };
}

}  // namespace

base::Result<Picture> render_sheet(brix_kit::ThemeMode mode, float scale) {
  std::unique_ptr<CellPainter> painter = TRY(CellPainter::create(mode, scale));
  std::vector<GalleryRow> rows = gallery_rows();
  float logical_height = kHeaderHeight;
  for (const GalleryRow& row : rows) logical_height += row.height;
  // With five states this is 150 + 5 * 240 = 1350, or 2700 device pixels at scale 2.
  float logical_width = kLabelWidth + kCellWidth * std::size(kStates);
  Picture sheet;
  sheet.width = static_cast<uint32_t>(std::ceil(logical_width * scale));
  sheet.height = static_cast<uint32_t>(std::ceil(logical_height * scale));
  sheet.pixels.assign(static_cast<size_t>(sheet.width) * sheet.height * 4, 0);
  // Positions are rounded from the logical sum, not added up from rounded cell sizes, so the error
  // does not grow along the sheet.
  auto device = [scale](float logical) { return static_cast<uint32_t>(std::lround(logical * scale)); };

  // The empty text still paints the theme's background into the corner, which would otherwise stay
  // at zero.
  blit(TRY(painter->paint(kLabelWidth, kHeaderHeight, text_cell(""), CellState::Normal, 0, 0)), sheet, 0, 0);
  for (size_t column = 0; column < std::size(kStates); ++column) {
    Picture header =
        TRY(painter->paint(kCellWidth, kHeaderHeight, text_cell(kStateNames[column]), CellState::Normal, 0, 0));
    blit(header, sheet, device(kLabelWidth + kCellWidth * column), 0);
  }
  float y = kHeaderHeight;
  for (const GalleryRow& row : rows) {
    blit(TRY(painter->paint(kLabelWidth, row.height, text_cell(row.name), CellState::Normal, 0, 0)), sheet, 0,
         device(y));
    for (size_t column = 0; column < std::size(kStates); ++column) {
      CellState state = kStates[column];
      // A row without states shows its control in the first column only, hovered if the row asks
      // for it.
      if (!row.has_states) state = row.hovered && column == 0 ? CellState::Hover : CellState::Normal;
      bool disabled = state == CellState::Disabled;
      // Holding the row by reference is enough, because the cell is painted within this turn of
      // the loop.
      CellBuild build = [&row, disabled](brix::Window& window, brix::App& app) {
        return row.build(window, app, disabled);
      };
      if (!row.has_states && column > 0) build = text_cell("");
      // The blank cells get no prepare, since the control it would act on is not in them.
      Picture cell = TRY(painter->paint(kCellWidth, row.height, std::move(build), state, row.pointer_x, row.pointer_y,
                                        column == 0 || row.has_states ? row.prepare : nullptr));
      blit(cell, sheet, device(kLabelWidth + kCellWidth * column), device(y));
    }
    y += row.height;
  }
  return sheet;
}

}  // namespace kit_gallery
