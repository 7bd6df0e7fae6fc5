// An installed program for the update tests. "apply {version}" arranges that the staged
// update replaces it once this process has exited, and exits; every start first passes its
// arguments to the installer hook, as the program does.

#include <string>
#include <vector>

#include "src/runtime/runtime.h"
#include "src/service/update/folder_update_manager.h"
#include "src/service/update/installation.h"
#include "src/service/update/installer_hook.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  kivora::update::run_installer_hook(arguments);
  if (arguments.size() == 2 && arguments[0] == "apply") {
    auto program = kivora::update::running_program();
    if (!program.ok()) return 1;
    auto installation = kivora::update::find_installation(*program);
    if (!installation.ok()) return 1;
    const kivora::update::UpdateDescription update{arguments[1], "", ""};
    // No downloads here: the manager is used for its apply step alone.
    auto runtime = kivora::rt::Runtime::create();
    if (!runtime.ok()) return 1;
    kivora::update::FolderUpdateManager manager(*installation, "", (*runtime)->handle(), nullptr);
    return manager.apply_updates_on_exit(update, true, true, {"--autostart"}).ok() ? 0 : 1;
  }
  return 0;
}
