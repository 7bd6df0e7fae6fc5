#pragma once

// How the components' tests read what a component built, before it is laid out: the boxes by
// id, the texts in order, the icons; and a window of the test platform in the app's palette.

#include <fmt/format.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/elements/div/div.h"
#include "framework/elements/svg/svg.h"
#include "framework/elements/text/text_element.h"
#include "kit/testing/control_window.h"
#include "src/ui/theme/apply_theme.h"
#include "src/ui/theme/fixed_palette.h"
#include "src/ui/theme/theme_colors.h"

namespace kivora::ui::components::testing {

inline brix::Div* as_div(const brix::AnyElement& element) { return element.inner_element<brix::Div>(); }

// The box with the id, anywhere in the tree.
inline brix::Div* find_div(const brix::AnyElement& element, const brix::ElementId& id) {
  brix::Div* div = as_div(element);
  if (div == nullptr) return nullptr;
  if (div->id() == id) return div;
  for (const brix::AnyElement& child : div->children()) {
    if (brix::Div* found = find_div(child, id)) return found;
  }
  return nullptr;
}

// Every text of the tree, depth first.
inline void collect_texts(const brix::AnyElement& element, std::vector<std::string>& into) {
  if (const brix::StyledText* text = element.inner_element<brix::StyledText>()) into.emplace_back(text->text().view());
  if (brix::Div* div = as_div(element)) {
    for (const brix::AnyElement& child : div->children()) collect_texts(child, into);
  }
}
inline std::vector<std::string> texts(const brix::AnyElement& element) {
  std::vector<std::string> found;
  collect_texts(element, found);
  return found;
}

// Every icon of the tree, depth first.
inline void collect_icons(const brix::AnyElement& element, std::vector<brix::Svg*>& into) {
  if (brix::Svg* icon = element.inner_element<brix::Svg>()) into.push_back(icon);
  if (brix::Div* div = as_div(element)) {
    for (const brix::AnyElement& child : div->children()) collect_icons(child, into);
  }
}
inline std::vector<brix::Svg*> icons(const brix::AnyElement& element) {
  std::vector<brix::Svg*> found;
  collect_icons(element, found);
  return found;
}

// The app's palette of light (0) or dark (1) as the desktop shows it without a backdrop.
inline ThemeColors dark_or_light(uint8_t mode) {
  ThemeFacts facts;
  facts.mode = mode;
  return theme_colors(facts);
}

// A kit control window whose App holds a UI store fixed on light (0) or dark (1), with the
// kit's theme applied from it, so that the desktop plays no part.
class PaletteWindow : public brix_kit::testing::ControlWindow {
 public:
  PaletteWindow(uint8_t mode, Build build) : ControlWindow(std::move(build)) {
    brix::AppMut app = test.borrow();
    install_fixed_palette_store(mode, *app);
    app->update([](brix::App& inner) { apply_theme(0, inner); });
  }
};

// A control that notes the element path it is rendered under.
struct PathProbe {
  std::vector<std::string>* seen;
  brix::AnyElement render(brix::Window& window, brix::App&) && {
    brix::GlobalElementId path = window.intern_global_element_id();
    seen->push_back(path.size() > 0 ? fmt::format("{}", path.path->back()) : "");
    return brix::AnyElement(brix::div());
  }
};

// Builds the element inside a frame's arena of the window and hands it to `inspect`.
inline void inspect_built(brix_kit::testing::ControlWindow& window,
                          const std::function<brix::AnyElement(brix::Window&, brix::App&)>& build,
                          const std::function<void(const brix::AnyElement&)>& inspect) {
  window.in_window([&](brix::Window& w, brix::App& app) {
    brix::ElementArenaScope arena(app.element_arena());
    brix::AnyElement built = build(w, app);
    inspect(built);
    app.element_arena().clear();
  });
}

}  // namespace kivora::ui::components::testing
