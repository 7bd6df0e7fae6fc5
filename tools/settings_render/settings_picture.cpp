/*
 * Draws the settings window without a desktop and returns its pixels, one picture for each
 * PictureSpec. The spec lists choose page, theme, language, scale and optional hooks, and the
 * spec's name tells the pictures apart. Rendering pairs a test platform with the real text system
 * and renderer, aimed at an offscreen target. A store is filled first, the view is built on it,
 * and the window is then drawn twice, with only the second frame kept.
 */
#include "tools/settings_render/settings_picture.h"

#include <cmath>
#include <memory>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "framework/app/app.h"
#include "framework/app/context.h"
#include "framework/platform/test_platform.h"
#include "framework/platform/test_platform_window.h"
#include "framework/window/view.h"
#include "framework/window/window.h"
#include "framework_windows/direct_write/direct_write_text_system.h"
#include "framework_windows/directx_devices.h"
#include "framework_windows/directx_renderer/directx_renderer.h"
#include "host/gpu/present_target.h"
#include "kit/window/open_window.h"
#include "src/app/ui_snapshot.h"
#include "src/desktop/platform/accent.h"
#include "src/ui/settings/settings_view.h"
#include "src/ui/settings/source_flyout.h"
#include "src/ui/state/ui_store.h"
#include "src/ui/theme/apply_theme.h"
#include "tools/settings_render/custom_page_states.h"
#include "tools/settings_render/designer_fixture.h"
#include "tools/settings_render/designer_tile_sheet.h"
#include "tools/settings_render/feeds_sample.h"

namespace settings_render {
namespace {

using kivora::ui::settings::SettingsPage;
using kivora::ui::settings::SettingsView;
namespace state = kivora::ui::state;

// Logical pixels, before the scale: a picture is 860 by 640 at scale 1 and 1720 by 1280 at scale
// 2.
constexpr float kWidth = 860;
constexpr float kHeight = 640;

// These words go into the file names, so changing one renames pictures. The switch has no default,
// which lets a compiler that checks enum switches point out a page without a word.
const char* page_name(SettingsPage page) {
  switch (page) {
    case SettingsPage::Designers:
      return "designers";
    case SettingsPage::Custom:
      return "custom";
    case SettingsPage::Feeds:
      return "feeds";
    case SettingsPage::General:
      return "general";
    case SettingsPage::Profile:
      return "profile";
    case SettingsPage::About:
      return "about";
  }
  return "";
}

// Five designers, as the demo bundle's gallery lists them.
void list_designers(kivora::app::UiSnapshot& snapshot) {
  for (const char* name : {"ada", "hopper", "lovelace", "turing", "noether"}) {
    kivora::app::DesignerCard card;
    card.name = brix::SharedString(name);
    card.title = brix::SharedString(name);
    snapshot.designers.push_back(std::move(card));
  }
  // A flag of its own: adding cards to the list does not set it.
  snapshot.has_designers = true;
}

void listed_designers(state::UiStore& store) { list_designers(store.snapshot); }
void refresh_running(state::UiStore& store) { store.snapshot.refresh_running = true; }

// A flyout open over the gallery (its designer no longer listed), as a chip near the
// window's middle left it.
void open_source_flyout(SettingsView& view) {
  // "gone" is none of the names list_designers adds, which is what leaves the flyout's designer
  // unlisted.
  view.open_designer = brix::SharedString::from_static("gone");
  view.active_item_id = brix::SharedString::from_static("verge");
  auto flyout = std::make_unique<kivora::ui::settings::SourceFlyout>();
  kivora::ui::settings::SourceFlyoutInfo& info = flyout->info;
  info.tags[0] = {brix::SharedString::from_static("Tech"), brix::SharedString::from_static("Gadgets, apps and the web"),
                  brix::SharedString::from_static("sky")};
  info.tags[1] = {brix::SharedString::from_static("Daily"), {}, brix::SharedString::from_static("emerald")};
  info.tags[2] = {brix::SharedString::from_static("English"), {}, brix::SharedString::from_static("neutral")};
  info.more_count = 2;
  info.source_name = brix::SharedString::from_static("The Verge");
  info.daily_rate = brix::SharedString::from_static("12.5");
  info.badge = brix::SharedString::from_static("Plus");
  info.members_only = true;
  info.description =
      brix::SharedString::from_static("Technology news, reviews and features from a newsroom in New York.");
  // Origin, then size, in logical pixels: the chip covers x 380 to 580 and y 300 to 338, so the
  // window's middle at 430, 320 lies within it.
  flyout->anchor = {{brix::Pixels(380), brix::Pixels(300)}, {brix::Pixels(200), brix::Pixels(38)}};
  view.source_flyout = std::move(flyout);
}

}  // namespace

const char* language_tag(uint8_t language) {
  static constexpr const char* kLanguages[] = {"en", "zh", "ja"};
  // The remainder keeps the index inside the table: 2 gives "ja", and 3 wraps round to "en".
  return kLanguages[language % 3];
}

// A designer scene's word takes the place of the page's. The first character of state is read to
// decide on the underscore, so state may be empty but must not be null.
std::string PictureSpec::name() const {
  return fmt::format("settings_{}_{}_{}x_{}{}{}", dark ? "dark" : "light", language_tag(language), scale,
                     designers == DesignerScene::Detail  ? "designer_detail"
                     : designers == DesignerScene::Tiles ? "designer_tiles"
                                                         : page_name(page),
                     *state ? "_" : "", state);
}

std::vector<PictureSpec> reference_specs() {
  std::vector<PictureSpec> specs;
  // Counts on through both groups of loops, so the second group starts at 12 (two themes, three
  // languages, two scales).
  size_t turn = 0;
  for (bool dark : {false, true}) {
    for (uint8_t language : {0, 1, 2}) {
      for (float scale : {1.0f, 2.0f}) {
        // The pages take turns instead of being multiplied by every combination. With six pages,
        // one theme's six combinations show each page once, and the dark half repeats the same
        // pairing of page, language and scale.
        specs.push_back({kivora::ui::settings::kSettingsPages[turn++ % kivora::ui::settings::kSettingsPageCount], dark,
                         language, scale, ""});
      }
    }
  }
  for (DesignerScene scene : {DesignerScene::Detail, DesignerScene::Tiles}) {
    for (bool dark : {false, true}) {
      for (uint8_t language : {0, 1, 2}) {
        // Even turns get scale 1 and odd ones scale 2. Three languages to a theme make the scales
        // swap between themes: light Detail has turns 12, 13, 14 and so scales 1, 2, 1, while dark
        // has 15, 16, 17 and so 2, 1, 2.
        specs.push_back({SettingsPage::Designers, dark, language, turn++ % 2 == 0 ? 1.0f : 2.0f, "", nullptr, scene});
      }
    }
  }
  // The Designers page's gallery listed, with a source flyout open, and while a refresh runs.
  specs.push_back({SettingsPage::Designers, false, 2, 2, "gallery", listed_designers});
  specs.push_back({SettingsPage::Designers, true, 1, 1, "gallery", listed_designers});
  // Two hooks at different moments: listed_designers changes the store before the view exists,
  // open_source_flyout changes the view once it is built.
  specs.push_back(
      {SettingsPage::Designers, false, 0, 1, "flyout", listed_designers, DesignerScene::None, open_source_flyout});
  specs.push_back(
      {SettingsPage::Designers, true, 2, 2, "flyout", listed_designers, DesignerScene::None, open_source_flyout});
  specs.push_back({SettingsPage::Designers, false, 1, 2, "loading", refresh_running});
  add_custom_page_specs(specs);
  // The Feeds page in the languages and scales its turns above leave out.
  specs.push_back({SettingsPage::Feeds, false, 0, 2.0f});
  specs.push_back({SettingsPage::Feeds, true, 2, 2.0f});
  return specs;
}

std::vector<PictureSpec> all_specs() {
  std::vector<PictureSpec> specs = reference_specs();
  for (PictureSpec& spec : page_state_specs()) specs.push_back(spec);
  return specs;
}

// Any failed step returns its error through TRY, so a picture comes back only when the kept frame
// was also presented.
base::Result<scene_render::Picture> render_settings(const PictureSpec& spec) {
  auto platform = std::make_shared<brix::TestPlatform>();
  brix_windows::DirectXDevices devices = TRY(brix_windows::DirectXDevices::create());
  auto target = std::make_shared<host::gpu::OffscreenTarget>();
  std::unique_ptr<brix_windows::DirectXRenderer> renderer =
      TRY(brix_windows::DirectXRenderer::create_for_target({}, target, devices, false));
  platform->set_text_system(TRY(brix_windows::DirectWriteTextSystem::create()));
  // The window places its glyphs and images in the atlas of the renderer that later presents the
  // scene; with another atlas the scene would point at sprites this renderer does not hold.
  platform->set_window_sprite_atlas(renderer->atlas());
  std::shared_ptr<brix::AppCell> cell = brix::App::create(platform);
  const brix::Size<brix::Pixels> size{brix::Pixels(kWidth), brix::Pixels(kHeight)};
  // The target is sized in physical pixels, and a fractional result rounds up so that the window's
  // edge is not cut off.
  TRY(renderer->resize(static_cast<uint32_t>(std::ceil(kWidth * spec.scale)),
                       static_cast<uint32_t>(std::ceil(kHeight * spec.scale))));

  // Carries the presenting result out of the draw callback, which returns nothing itself.
  base::Result<void> presented;
  std::optional<brix::AnyWindowHandle> opened;
  {
    // The enclosing block ends this borrow before draw takes its own.
    brix::AppMut app = cell->borrow_mut();
    // The test platform's window takes its size only once open, after a first frame at another
    // size: the springs stand on their targets instead of moving toward them.
    app->set_reduce_motion(true);
    brix::Entity<state::UiStore> store = app->new_entity<state::UiStore>([&](brix::Context<state::UiStore>&) {
      state::UiStore made;
      // The spec's dark flag reaches the window by this field alone; apply_theme below is given
      // just the language and the app.
      made.theme_mode = spec.dark ? 1 : 0;
      // The program's store starts with the desktop's accent, which the primary buttons are
      // filled with: here that of a desktop that names none.
      made.widget.accent = kivora::platform::kFallbackAccentPalette;
      // The settings a first start shows.
      kivora::app::fill_settings(made.snapshot, kivora::Config{});
      // Runs after fill_settings so that a hook can override the first-start values. The language
      // is set after it, so the spec's language wins over the hook's.
      if (spec.prepare) spec.prepare(made);
      made.snapshot.language = spec.language;
      if (spec.designers != DesignerScene::None) fill_designer_fixture(made.snapshot);
      if (spec.page == SettingsPage::Feeds) add_feeds_sample(made.snapshot);
      return made;
    });
    app->set_global(state::UiStoreHandle{store});
    app->update([&](brix::App& a) { kivora::ui::apply_theme(spec.language, a); });
    brix_kit::WindowOptions options;
    options.bounds = brix::WindowBounds::windowed({{}, size});
    opened = TRY(brix_kit::open_window(*app, std::move(options), [&](brix::Window& window, brix::App& a) {
      brix::Entity<SettingsView> settings = a.new_entity<SettingsView>([&](brix::Context<SettingsView>& cx) {
        SettingsView view = kivora::ui::settings::settings_view_new(store, nullptr, spec.page, window, cx);
        if (spec.prepare_view) spec.prepare_view(view);
        // Comes after the view hook, so a Detail scene replaces any open designer the hook chose.
        if (spec.designers == DesignerScene::Detail)
          view.open_designer = brix::SharedString(std::string(kOpenDesigner));
        return view;
      });
      // The settings view is built for the tiles too: the sheet becomes the window's content but
      // holds the view's handle, which its tiles read and act on.
      if (spec.designers != DesignerScene::Tiles) return brix::AnyView::of(settings);
      return brix::AnyView::of(a.new_entity<DesignerTileSheet>([&](brix::Context<DesignerTileSheet>&) {
        return DesignerTileSheet{store, settings};
      }));
    }));
    std::shared_ptr<brix::TestWindowState> native = platform->windows().back();
    native->content_size = size;
    native->scale_factor = spec.scale;
  }
  // A first frame at the picture's size asks for the pictures it shows; they are read before
  // the frame that is kept.
  auto draw = [&](bool keep) -> base::Result<void> {
    // Held only while one frame is drawn, so the app is free again when the dispatcher runs its
    // tasks between frames.
    brix::AppMut app = cell->borrow_mut();
    return app->update_window(opened->id, [&](brix::AnyView, brix::Window& window, brix::App& a) {
      window.paint_state().viewport_size = size;
      window.paint_state().scale_factor = spec.scale;
      window.refresh();
      brix::ArenaClearNeeded drawn = window.draw(a);
      // Presenting comes before the arena is cleared and the window removed, while the frame's
      // scene still exists.
      if (keep) presented = renderer->present_swap_chain(window.rendered_frame().scene, false);
      drawn.clear(a.element_arena());
      if (keep) window.remove();
    });
  };
  TRY(draw(false));
  platform->dispatcher()->run_until_parked();
  TRY(draw(true));
  // The window's view is gone: the tasks it left are run to their end.
  platform->dispatcher()->run_until_parked();
  // Checked apart from draw, whose own result tells only whether the window could be updated.
  TRY(std::move(presented));
  return scene_render::Picture{target->width(), target->height(), target->pixels()};
}

}  // namespace settings_render
