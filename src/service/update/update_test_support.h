#pragma once

// An installation folder of the program for the update tests, made in a folder of its own.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/testing/temp_dir.h"
#include "src/service/update/installation.h"

namespace kivora::update::testing {

class InstallationFolder {
 public:
  // {root}/kivora-install.json with the version and {root}/app/kivora, a copy of `program`
  // (an empty file when none is given).
  explicit InstallationFolder(std::string version, const std::filesystem::path& program = {}) {
    std::filesystem::create_directories(root_ / kAppFolder);
    if (program.empty()) {
      std::ofstream(root_ / kAppFolder / kProgramName) << "";
    } else {
      std::filesystem::copy_file(program, root_ / kAppFolder / kProgramName);
    }
    EXPECT_TRUE(write_marker(root_.path(), version).ok());
  }

  const std::filesystem::path& root() const { return root_.path(); }
  std::filesystem::path program() const { return root_ / kAppFolder / kProgramName; }
  Installation installation() const { return find_installation(program()).take(); }

 private:
  base::testing::TempDir root_;
};

}  // namespace kivora::update::testing
