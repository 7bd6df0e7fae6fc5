#include "src/service/update/installation.h"

#include <charconv>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "lib/json/json.h"
#include "lib/json/writer.h"
#include "src/core/paths/paths.h"

namespace kivora::update {

namespace fs = std::filesystem;

base::Result<Installation> find_installation(const fs::path& executable) {
  const fs::path app = executable.parent_path();
  if (app.filename() != kAppFolder) {
    return base::Error(fmt::format("{} is not in the {} folder of an installation", executable.string(), kAppFolder));
  }
  const fs::path marker = app.parent_path() / kMarkerName;
  std::ifstream in(marker);
  if (!in) return base::Error(fmt::format("no installation marker at {}", marker.string()));
  std::stringstream text;
  text << in.rdbuf();
  auto value = json::json_parse_value(text.str());
  const json::JsonValue* version = value.ok() ? value->find("version") : nullptr;
  if (version == nullptr || !version->is_string() || !parse_version(version->as_string())) {
    return base::Error(fmt::format("installation marker {} names no version", marker.string()));
  }
  return Installation{app.parent_path(), version->as_string()};
}

base::Result<fs::path> running_program() {
  std::error_code error;
  fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) return base::Error(fmt::format("the program's own file: {}", error.message()));
  return program;
}

base::Result<void> write_marker(const fs::path& root, std::string_view version) {
  json::Writer writer;
  writer.begin_object();
  writer.key("version");
  writer.string(version);
  writer.end_object();
  return paths::write_file_atomic(root / kMarkerName, std::move(writer).take());
}

std::strong_ordering operator<=>(const Version& a, const Version& b) {
  const size_t length = std::max(a.parts.size(), b.parts.size());
  for (size_t i = 0; i < length; ++i) {
    const uint64_t x = i < a.parts.size() ? a.parts[i] : 0;
    const uint64_t y = i < b.parts.size() ? b.parts[i] : 0;
    if (x != y) return x <=> y;
  }
  return std::strong_ordering::equal;
}

std::optional<Version> parse_version(std::string_view text) {
  Version version;
  while (true) {
    const size_t dot = text.find('.');
    const std::string_view part = text.substr(0, dot);
    uint64_t number = 0;
    auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), number);
    if (part.empty() || error != std::errc() || end != part.data() + part.size()) return std::nullopt;
    version.parts.push_back(number);
    if (dot == std::string_view::npos) return version;
    text.remove_prefix(dot + 1);
  }
}

}  // namespace kivora::update
