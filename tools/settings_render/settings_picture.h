#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"
#include "src/ui/settings/settings_page.h"
#include "tools/scene_render/png_image.h"

namespace kivora::ui::state {
struct UiStore;
}
namespace kivora::ui::settings {
class SettingsView;
}

namespace settings_render {

enum class DesignerScene : uint8_t { None, Detail, Tiles };

// One picture of the settings window: the page selected, light or dark, the language of the
// view data (0 English, 1 Simplified Chinese, 2 Japanese) and the scale; for a page in a state
// of its own, the state's name and what it puts into the UI store.
struct PictureSpec {
  kivora::ui::settings::SettingsPage page = kivora::ui::settings::SettingsPage::Designers;
  bool dark = false;
  uint8_t language = 0;
  float scale = 1;
  // A state of the store other than the empty one: its name, added to the picture's, and what
  // puts the store in it before the window opens.
  const char* state = "";
  void (*prepare)(kivora::ui::state::UiStore&) = nullptr;
  // The view data of designer_fixture.h, on the Designers page: a designer's page open, or
  // the gallery's tiles drawn on their own.
  DesignerScene designers = DesignerScene::None;
  // What puts the view in its state once it is made (a flyout open…).
  void (*prepare_view)(kivora::ui::settings::SettingsView&) = nullptr;

  // "settings_<light|dark>_<en|zh|ja>_<scale>x_<page>", then "_<state>" for a state.
  std::string name() const;
};

// "en", "zh" or "ja": the language's part of a picture's name.
const char* language_tag(uint8_t language);

// Every mode, language and scale once, the pages taking turns so that each is selected in
// both modes, and the Feeds page (with its sample imports) in two more; then each designer
// scene in every mode and language, the scales taking turns.
std::vector<PictureSpec> reference_specs();
// The pages' own states (signed in, a sign-in waiting, an update downloading…), each in a few
// modes, languages and scales.
std::vector<PictureSpec> page_state_specs();
// Both lists, the references first.
std::vector<PictureSpec> all_specs();

// The window at 860 × 640 logical pixels, drawn headless through the window renderer.
base::Result<scene_render::Picture> render_settings(const PictureSpec& spec);

}  // namespace settings_render
