#pragma once

// An installation of the program, as the install script lays it out:
//
//   {root}/kivora-install.json   the marker: {"version": "{version}"}, the installed version
//   {root}/app/                  the installed program's folder; app/kivora is the program
//   {root}/updates/{version}/    a downloaded, verified update waiting to replace app/
//
// A program started from anywhere else (the build tree, say) is not installed, and its
// updates are off.

#include <compare>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace kivora::update {

inline constexpr std::string_view kMarkerName = "kivora-install.json";
inline constexpr std::string_view kAppFolder = "app";
inline constexpr std::string_view kProgramName = "kivora";
inline constexpr std::string_view kUpdatesFolder = "updates";

struct Installation {
  std::filesystem::path root;
  std::string version;

  std::filesystem::path app_dir() const { return root / kAppFolder; }
  std::filesystem::path program() const { return app_dir() / kProgramName; }
  std::filesystem::path updates_dir() const { return root / kUpdatesFolder; }
  std::filesystem::path staged_dir(std::string_view version) const { return updates_dir() / version; }
};

// The installation whose app folder holds the program `executable`.
base::Result<Installation> find_installation(const std::filesystem::path& executable);

// The running program's file.
base::Result<std::filesystem::path> running_program();

// Writes the marker with the version, through a temporary file.
base::Result<void> write_marker(const std::filesystem::path& root, std::string_view version);

// Versions are numbers separated by dots ("2", "1.10.3"); none for anything else.
struct Version {
  std::vector<uint64_t> parts;
  friend std::strong_ordering operator<=>(const Version& a, const Version& b);
  friend bool operator==(const Version& a, const Version& b) { return (a <=> b) == 0; }
};
std::optional<Version> parse_version(std::string_view text);

}  // namespace kivora::update
