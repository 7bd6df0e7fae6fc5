// Reads arbitrary bytes as config.json, the way the program does at start, and checks that a
// configuration once loaded is saved and loaded back unchanged: the repairs of a load settle
// in one step, so a setting never drifts from one start to the next.

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/testing/temp_dir.h"
#include "src/core/config/config_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const base::testing::TempDir folder;
  const std::filesystem::path file = folder / "config.json";
  base::testing::write_file(file, std::string(reinterpret_cast<const char*>(data), size));
  const kivora::Config loaded = kivora::config::load_file(file);
  kivora::config::save_file(loaded, file);
  if (!(kivora::config::load_file(file) == loaded)) __builtin_trap();
  return 0;
}
