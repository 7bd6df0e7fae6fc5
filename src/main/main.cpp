// The program's first stage. Loading the program's hundred-odd libraries keeps the dynamic
// loader busy for about a tenth of a second after exec, and a SIGTERM in that time (a session
// that ends while the program starts at login) would end the process by the signal's default
// action. This stage needs nothing but the C library, so it reaches main within a
// millisecond: it holds the session-end signals there, and only then loads the program, whose
// message loop later takes a signal that came meanwhile and quits in order.

#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "host/win/session_end_signals.h"
#include "src/main/program_library.h"

int main(int argc, char** argv) {
  const sigset_t signals = host::win::session_end_signals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  // The program library beside this file: its folder, then the library's name.
  char library[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", library, sizeof library - 1);
  library[length > 0 ? length : 0] = '\0';
  const char* slash = std::strrchr(library, '/');
  const size_t folder = slash != nullptr ? static_cast<size_t>(slash - library) + 1 : 0;
  if (folder == 0 || folder + std::strlen(kivora::kProgramLibrary) >= sizeof library) {
    std::fprintf(stderr, "Error: the program's own file cannot be read\n");
    return 1;
  }
  std::strcpy(library + folder, kivora::kProgramLibrary);
  void* program = dlopen(library, RTLD_NOW | RTLD_LOCAL);
  if (program == nullptr) {
    std::fprintf(stderr, "Error: %s\n", dlerror());
    return 1;
  }
  auto* entry = reinterpret_cast<kivora::ProgramEntry*>(dlsym(program, kivora::kProgramEntry));
  if (entry == nullptr) {
    std::fprintf(stderr, "Error: %s\n", dlerror());
    return 1;
  }
  return entry(argc, argv);
}
