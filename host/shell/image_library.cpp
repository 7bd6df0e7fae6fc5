#include "host/shell/image_library.h"

#include <dlfcn.h>
#include <fmt/format.h>
#include <gmodule.h>
#include <stdlib.h>
#include <vips/vips.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>

namespace host::shell {
namespace {

constexpr int kMaxWorkers = 4;

// The folder libvips was installed from, where its modules lie beside it.
std::string module_folder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&vips_init), &info) == 0 || info.dli_fname == nullptr) return {};
  std::string library = info.dli_fname;
  const size_t slash = library.rfind('/');
  if (slash == std::string::npos) return {};
  return fmt::format("{}/vips-modules-{}.{}", library.substr(0, slash), vips_version(0), vips_version(1));
}

}  // namespace

void keep_image_modules_on_demand() {
  // libvips looks for its modules below this prefix; nothing can lie below /dev/null. Set
  // every start, so that a program started by this one (the restart after an update) does
  // not read the value as the user's own choice.
  ::setenv("VIPSHOME", "/dev/null", 1);
}

base::Result<void> start_image_library() {
  static std::once_flag once;
  static bool started = false;
  std::call_once(once, [] {
    started = vips_init("kivora") == 0;
    if (!started) return;
    // Each picture is decoded once and handed on; a cache of operations would only keep the
    // last decoded pictures alive.
    vips_cache_set_max(0);
    // A wallpaper's time goes to the decoder, which runs on one thread; the work after it is
    // small. More workers would only add memory: each keeps its own buffers.
    vips_concurrency_set(std::min(vips_concurrency_get(), kMaxWorkers));
  });
  if (!started) return image_library_failure().context("start libvips");
  return {};
}

void load_image_module(ImageModule module) {
  static std::once_flag heif_once;
  static std::once_flag magick_once;
  const bool heif = module == ImageModule::heif;
  std::call_once(heif ? heif_once : magick_once, [heif] {
    const std::string folder = module_folder();
    if (folder.empty()) return;
    const std::string path = folder + (heif ? "/vips-heif.so" : "/vips-magick.so");
    // Loaded as libvips loads its modules: the module registers its loaders as it opens, and
    // stays for the life of the process.
    if (GModule* loaded = g_module_open(path.c_str(), G_MODULE_BIND_LAZY)) g_module_make_resident(loaded);
  });
}

void load_image_module_for(std::string_view head) {
  // HEIF and AVIF files are ISO media files: a box of type "ftyp" first.
  if (head.size() >= 12 && head.substr(4, 4) == "ftyp") load_image_module(ImageModule::heif);
}

base::Error image_library_failure() {
  std::unique_ptr<char, decltype(&g_free)> text(vips_error_buffer_copy(), &g_free);
  std::string message = text ? text.get() : "";
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  std::replace(message.begin(), message.end(), '\n', ' ');
  return base::Error(message.empty() ? "libvips failed" : message);
}

}  // namespace host::shell
