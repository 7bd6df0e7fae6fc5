#include "tools/demo_service/releases.h"

#include <fmt/format.h>

#include "src/core/digest/sha256.h"

namespace kivora::demo {

void Releases::publish(std::string version, const std::vector<PackageFile>& files) {
  Release release{std::move(version), write_ustar(files), {}};
  for (uint8_t byte : digest::sha256(release.package)) release.sha256 += fmt::format("{:02x}", byte);
  std::lock_guard lock(mutex_);
  std::erase_if(releases_, [&](const Release& r) { return r.version == release.version; });
  releases_.push_back(std::move(release));
}

void Releases::corrupt(std::string_view version) {
  std::lock_guard lock(mutex_);
  for (Release& release : releases_) {
    if (release.version == version && !release.package.empty()) release.package[0] ^= 0x01;
  }
}

void Releases::clear() {
  std::lock_guard lock(mutex_);
  releases_.clear();
}

std::vector<Release> Releases::list() const {
  std::lock_guard lock(mutex_);
  return releases_;
}

std::optional<Release> Releases::find_by_path(std::string_view path) const {
  std::lock_guard lock(mutex_);
  for (const Release& release : releases_) {
    if (release.package_path() == path) return release;
  }
  return std::nullopt;
}

}  // namespace kivora::demo
