// Reads arbitrary bytes as state.json, the way the program does at start, and checks that a
// saved state once loaded is written and loaded back unchanged.

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/testing/temp_dir.h"
#include "src/core/store/load.h"
#include "src/core/store/state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const base::testing::TempDir folder;
  const std::filesystem::path file = folder / "state.json";
  base::testing::write_file(file, std::string(reinterpret_cast<const char*>(data), size));
  kivora::State loaded = kivora::store::load_file(file);
  const kivora::StateSnapshot written = kivora::store::serialize_state(loaded);
  base::testing::write_file(file, written.bytes);
  kivora::State again = kivora::store::load_file(file);
  again.generation = loaded.generation;
  if (!(again == loaded)) __builtin_trap();
  return 0;
}
