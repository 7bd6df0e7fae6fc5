#include "src/feeds/image_names/image_file_name.h"

#include <algorithm>

#include <fmt/format.h>

#include "src/core/digest/sha256.h"

namespace kivora::app {

namespace {

std::string_view extension(std::string_view address) {
  address = address.substr(0, address.find_first_of("?#"));
  size_t dot = address.rfind('.');
  if (dot == std::string_view::npos) return "img";
  std::string_view candidate = address.substr(dot + 1);
  bool plain = std::all_of(candidate.begin(), candidate.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
  if (candidate.empty() || candidate.size() > 4 || !plain) return "img";
  return candidate;
}

}  // namespace

std::string image_file_name(std::string_view address) {
  return image_file_name(address, std::chrono::system_clock::now());
}

std::string image_file_name(std::string_view address, std::chrono::system_clock::time_point now) {
  std::chrono::year_month_day day{std::chrono::floor<std::chrono::days>(now)};
  std::string stem = digest::short_sha256_hex(address);
  return fmt::format("{:04}{:02}{:02}/{}.{}", static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
                     static_cast<unsigned>(day.day()), stem, extension(address));
}

}  // namespace kivora::app
