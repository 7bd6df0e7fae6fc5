// The program proper, entered from its first stage with the session-end signals held.

#include <cstdio>
#include <string>
#include <vector>

#include "host/shell/allocator.h"
#include "host/shell/image_library.h"
#include "src/main/launch.h"
#include "src/main/run.h"

extern "C" __attribute__((visibility("default"))) int kivora_program_main(int argc, char** argv) {
  // Both before the first thread starts.
  host::shell::tune_allocator_for_a_resident_program();
  host::shell::keep_image_modules_on_demand();
  base::Result<void> ran = kivora::run(std::vector<std::string>(argv, argv + argc), kivora::desktop_hooks());
  if (ran.ok()) return 0;
  std::fprintf(stderr, "Error: %s\n", ran.error().debug_string().c_str());
  return 1;
}
