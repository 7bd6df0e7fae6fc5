#include "tools/demo_service/pictures.h"

#include "tools/demo_service/png.h"

namespace kivora::demo {

std::string Pictures::get(std::string_view name, PictureKind kind) {
  std::lock_guard lock(mutex_);
  auto key = std::make_pair(std::string(name), kind);
  auto found = made_.find(key);
  if (found != made_.end()) return found->second;
  std::string png;
  switch (kind) {
    case PictureKind::wallpaper: png = picture_png(name, 1920, 1080); break;
    case PictureKind::thumbnail: png = picture_png(name, 320, 180); break;
    case PictureKind::icon: png = picture_png(name, 64, 64); break;
  }
  return made_.emplace(std::move(key), std::move(png)).first->second;
}

}  // namespace kivora::demo
