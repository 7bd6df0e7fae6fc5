#pragma once

// An installation folder of the program for the update tests, made in a folder of its own.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "src/service/update/installation.h"

namespace kivora::update::testing {

class InstallationFolder {
 public:
  // {root}/kivora-install.json with the version and {root}/app/kivora, a copy of `program`
  // (an empty file when none is given).
  explicit InstallationFolder(std::string version, const std::filesystem::path& program = {}) {
    char folder[] = "/tmp/kivora-update-XXXXXX";
    root_ = mkdtemp(folder);
    std::filesystem::create_directories(root_ / kAppFolder);
    if (program.empty()) {
      std::ofstream(root_ / kAppFolder / kProgramName) << "";
    } else {
      std::filesystem::copy_file(program, root_ / kAppFolder / kProgramName);
    }
    EXPECT_TRUE(write_marker(root_, version).ok());
  }
  ~InstallationFolder() { std::filesystem::remove_all(root_); }

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path program() const { return root_ / kAppFolder / kProgramName; }
  Installation installation() const { return find_installation(program()).take(); }

 private:
  std::filesystem::path root_;
};

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace kivora::update::testing
