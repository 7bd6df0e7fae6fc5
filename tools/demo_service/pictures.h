#pragma once

#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace kivora::demo {

enum class PictureKind { wallpaper, thumbnail, icon };

// The generated PNG files, each made on its first request and kept.
class Pictures {
 public:
  std::string get(std::string_view name, PictureKind kind);

 private:
  std::mutex mutex_;
  std::map<std::pair<std::string, PictureKind>, std::string> made_;
};

}  // namespace kivora::demo
