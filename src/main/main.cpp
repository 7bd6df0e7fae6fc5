#include <cstdio>
#include <string>
#include <vector>

#include "src/main/launch.h"
#include "src/main/run.h"

int main(int argc, char** argv) {
  base::Result<void> ran = kivora::run(std::vector<std::string>(argv, argv + argc), kivora::desktop_hooks());
  if (ran.ok()) return 0;
  std::fprintf(stderr, "Error: %s\n", ran.error().debug_string().c_str());
  return 1;
}
