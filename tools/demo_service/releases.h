#pragma once

// The versions the demo service's update feed offers.

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/demo_service/ustar.h"

namespace kivora::demo {

struct Release {
  std::string version;
  std::string package;  // the ustar archive served at package_path()
  std::string sha256;   // as the feed advertises it: 64 lower-case hexadecimal digits

  std::string package_path() const { return "/client/win/packages/kivora-" + version + ".tar"; }
};

class Releases {
 public:
  // Offers the version with a package of these files, advertised with its true digest.
  void publish(std::string version, const std::vector<PackageFile>& files);
  // Changes one byte of the package after its digest was advertised.
  void corrupt(std::string_view version);
  void clear();

  std::vector<Release> list() const;
  std::optional<Release> find_by_path(std::string_view path) const;

 private:
  mutable std::mutex mutex_;
  std::vector<Release> releases_;
};

}  // namespace kivora::demo
