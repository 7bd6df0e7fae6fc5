#include <cstdio>
#include <string>
#include <vector>

#include "host/shell/allocator.h"
#include "host/shell/image_library.h"
#include "host/win/message_loop.h"
#include "src/main/launch.h"
#include "src/main/run.h"

int main(int argc, char** argv) {
  // A session end that comes while the program is still starting waits for the message loop,
  // which then ends the program the orderly way.
  if (base::Result<void> held = host::win::hold_session_end_signals(); !held.ok()) {
    std::fprintf(stderr, "Error: %s\n", held.error().to_string().c_str());
  }
  // Both before the first thread starts.
  host::shell::tune_allocator_for_a_resident_program();
  host::shell::keep_image_modules_on_demand();
  base::Result<void> ran = kivora::run(std::vector<std::string>(argv, argv + argc), kivora::desktop_hooks());
  if (ran.ok()) return 0;
  std::fprintf(stderr, "Error: %s\n", ran.error().debug_string().c_str());
  return 1;
}
