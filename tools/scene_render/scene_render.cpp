#include "tools/scene_render/scene_render.h"

#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "framework_windows/directx_atlas.h"
#include "framework_windows/directx_devices.h"
#include "framework_windows/directx_renderer/directx_renderer.h"
#include "host/gpu/present_target.h"
#include "tools/scene_render/scene_description.h"

namespace scene_render {

base::Result<Picture> render_scene(const std::string& json, const std::string& folder) {
  const SceneDescription description = TRY(read_description(json));
  const brix_windows::DirectXDevices devices = TRY(brix_windows::DirectXDevices::create());
  auto target = std::make_shared<host::gpu::OffscreenTarget>();
  std::unique_ptr<brix_windows::DirectXRenderer> renderer =
      TRY(brix_windows::DirectXRenderer::create_for_target({}, target, devices, false));
  TRY(renderer->resize(description.width, description.height));
  brix::Scene scene;
  TRY(build_scene(json, folder, *renderer->atlas(), scene));
  TRY(renderer->present_swap_chain(scene, description.transparent));
  return Picture{target->width(), target->height(), target->pixels()};
}

base::Result<Picture> render_scene_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return base::Error(fmt::format("cannot open {}", path));
  std::stringstream text;
  text << file.rdbuf();
  const size_t slash = path.find_last_of('/');
  return render_scene(text.str(), slash == std::string::npos ? "." : path.substr(0, slash));
}

}  // namespace scene_render
