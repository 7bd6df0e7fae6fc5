// A second start of the program as far as the single instance goes: claims it, and exits
// with code 0 after signalling when another instance holds it, or with code 3 when it
// became the first instance itself.
#include <cstdio>

#include "src/desktop/platform/single_instance.h"

int main() {
  auto guard = kivora::platform::single_instance();
  if (!guard) {
    std::puts("already running; asked it to open settings");
    return 0;
  }
  std::puts(guard->lock ? "first instance" : "running without the single-instance lock");
  return 3;
}
