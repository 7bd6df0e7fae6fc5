/*
 * Draws an element tree, or a view the caller builds, in a test window and returns the pixels.
 * render_elements_file loads a description, render_elements parses it and wraps its tree in a
 * ViewBuild, and render_view does the drawing. render_view first joins an offscreen target, a
 * renderer and a test platform, then opens the window, draws until nothing is dirty and presents
 * once. In each drawn frame build, build_node, build_list and build_item turn the description into
 * fresh elements, so the description has to outlive the rendering.
 */
#include "tools/element_render/element_render.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "framework/elements/div/div.h"
#include "framework/elements/img/img.h"
#include "framework/elements/list/list.h"
#include "framework/elements/svg/svg.h"
#include "framework/elements/text/text_element.h"
#include "framework/testing/test_app.h"
#include "framework/window/view.h"
#include "framework_windows/direct_write/direct_write_text_system.h"
#include "framework_windows/directx_atlas.h"
#include "framework_windows/directx_devices.h"
#include "framework_windows/directx_renderer/directx_renderer.h"
#include "host/gpu/present_target.h"
#include "tools/element_render/element_description.h"

namespace element_render {
namespace {

brix::AnyElement build_node(const DivDescription& description);

// Takes the style and the children alone; nodes that need another element are told apart in
// build_node.
brix::Div build(const DivDescription& description) {
  brix::Div div = brix::div();
  div.style() = description.style;
  for (const DivDescription& child : description.children) div.children().push_back(build_node(child));
  return div;
}

// Item i: the item div at the height and background of its place in the repeating lists.
brix::AnyElement build_item(const ListDescription& list, uint64_t index) {
  brix::Div item = build(*list.item);
  // Replaces the item's own height. With heights [20, 30], item 5 takes place 5 % 2 = 1, so 30;
  // the reader makes sure there is at least one height.
  item.style().size.height = brix::Length::pixels(list.heights[index % list.heights.size()]);
  if (!list.backgrounds.empty()) {
    brix::Background fill;
    fill.solid = list.backgrounds[index % list.backgrounds.size()];
    item.style().background = fill;
  }
  // The label becomes the last child, after the item's own children.
  if (list.labels) item = std::move(item).child(brix::SharedString(fmt::format("Item {}", index)));
  return brix::AnyElement(std::move(item));
}

brix::AnyElement build_list(const DivDescription& description) {
  const ListDescription& described = *description.list;
  // Made anew whenever the tree is built, so a described scroll position applies again in each
  // drawn frame.
  brix::ListState state(described.count, described.gravity, described.overdraw);
  if (described.scroll_top) brix::set_scroll_top(*state.cell().borrow_mut(), described.scroll_top);
  // Holds a reference to the description, which must outlive the list; items are built by index
  // when the list asks for them.
  brix::List list(std::move(state), [&described](uint64_t index, brix::ElementWindow&, brix::App&) {
    return build_item(described, index);
  });
  list.style() = description.style;
  return brix::AnyElement(std::move(list));
}

// A text takes its style from the divs around it; its own style fields refine it.
brix::AnyElement build_node(const DivDescription& description) {
  if (description.list) return build_list(description);
  if (description.img) {
    brix::Img image =
        brix::img(brix::image_file(brix::SharedString(*description.img))).object_fit(description.object_fit);
    image.style() = description.style;
    return brix::AnyElement(std::move(image));
  }
  if (description.svg) {
    brix::Svg icon = brix::svg().file_path(brix::SharedString(*description.svg));
    icon.style() = description.style;
    // Written after the style, so a tint wins over the style's own text colour.
    if (description.tint) icon.style().text.color = *description.tint;
    return brix::AnyElement(std::move(icon));
  }
  if (!description.text) return brix::AnyElement(build(description));
  brix::AnyElement text = brix::text(brix::SharedString(*description.text));
  // Without text fields of its own the text goes in bare and inherits; with them, a div that
  // carries those fields alone is put around it.
  if (description.style.text.is_empty()) return text;
  brix::Div styled = brix::div();
  styled.style().text = description.style.text;
  return brix::AnyElement(std::move(styled).child(std::move(text)));
}

// The window's root view: what the build answers.
struct BuiltView {
  // Not owned: the caller of render_view keeps the build alive until that call returns.
  const ViewBuild* build;
  brix::AnyElement render(brix::Window& window, brix::Context<BuiltView>& cx) { return (*build)(window, cx.app()); }
};

}  // namespace

base::Result<scene_render::Picture> render_view(const FrameSize& frame, const AppSetup& setup, const ViewBuild& build,
                                                PaintShortcuts shortcuts) {
  // Rounded up so that a partly covered device pixel is kept: 100.5 at scale 1.5 is 150.75, so
  // 151.
  const uint32_t device_width = static_cast<uint32_t>(std::ceil(frame.width * frame.scale));
  const uint32_t device_height = static_cast<uint32_t>(std::ceil(frame.height * frame.scale));
  const brix_windows::DirectXDevices devices = TRY(brix_windows::DirectXDevices::create());
  auto target = std::make_shared<host::gpu::OffscreenTarget>();
  std::unique_ptr<brix_windows::DirectXRenderer> renderer =
      TRY(brix_windows::DirectXRenderer::create_for_target({}, target, devices, false));
  TRY(renderer->resize(device_width, device_height));
  // Texts in the fonts the product draws them with: the installed faces, found and shaped as
  // the program's own windows find and shape them.
  auto platform = std::make_shared<brix::TestPlatform>();
  platform->set_text_system(TRY(brix_windows::DirectWriteTextSystem::create()));
  // Set before the window opens, so that the sprites of its scene lie in the atlas of the renderer
  // that presents it.
  platform->set_window_sprite_atlas(renderer->atlas());
  brix::testing::TestApp test{platform, brix::App::create(platform)};
  if (setup) test.borrow()->update([&](brix::App& app) { setup(app); });
  const brix::AnyWindowHandle window =
      TRY(test.borrow()->open_window<BuiltView>({}, [&](brix::Window&, brix::App& app) {
        return app.new_entity<BuiltView>([&](brix::Context<BuiltView>&) { return BuiltView{&build}; });
      }));
  // Images and icons load in the background and wake the view when they have: the picture is
  // the frame drawn once nothing is left loading.
  bool first = true, drawing = true;
  base::Result<void> presented;
  while (drawing) {
    // The first pass draws without asking. Later ones let waiting work finish and draw again if it
    // left the window dirty; the first pass that finds it clean presents the frame drawn last. The
    // app is borrowed anew in each pass, so this loop holds no borrow here.
    if (!first) test.run_until_parked();
    brix::AppMut app = test.borrow();
    TRY(app->update_window(window.id, [&](brix::AnyView, brix::Window& w, brix::App& app) {
      w.paint_state().viewport_size = {brix::Pixels(frame.width), brix::Pixels(frame.height)};
      w.paint_state().scale_factor = frame.scale;
      w.paint_state().skip_masked_out_boxes = shortcuts.skip_masked_out_boxes;
      drawing = first || w.invalidator()->is_dirty();
      if (drawing) w.draw(app).clear(app.element_arena());
      if (!drawing) presented = renderer->present_swap_chain(w.rendered_frame().scene, frame.transparent);
    }));
    first = false;
  }
  TRY(std::move(presented));
  return scene_render::Picture{target->width(), target->height(), target->pixels()};
}

base::Result<scene_render::Picture> render_elements(const std::string& json, PaintShortcuts shortcuts,
                                                    const std::string& folder) {
  // Must stay in place until render_view returns: `tree` and the lists built from it refer to it.
  const ElementDescription description = TRY(read_element_description(json, folder));
  const ViewBuild tree = [&description](brix::Window&, brix::App&) {
    return brix::AnyElement(build(description.root));
  };
  return render_view({description.width, description.height, description.scale, description.transparent}, {}, tree,
                     shortcuts);
}

base::Result<scene_render::Picture> render_elements_file(const std::string& path, PaintShortcuts shortcuts) {
  // Binary, so that Windows hands over the bytes without changing line ends.
  std::ifstream file(path, std::ios::binary);
  if (!file) return base::Error(fmt::format("cannot open {}", path));
  std::stringstream text;
  text << file.rdbuf();
  return render_elements(text.str(), shortcuts, std::filesystem::path(path).parent_path().string());
}

}  // namespace element_render
