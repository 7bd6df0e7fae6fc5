#include "host/win/program_icons.h"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <string>

#include "base/no_destructor.h"

namespace host::win {

namespace {

struct EmbeddedIcons {
  std::mutex mutex;
  std::map<uint32_t, std::shared_ptr<const WindowIcon>> by_id;
};

EmbeddedIcons& embedded_icons() {
  static base::NoDestructor<EmbeddedIcons> icons;
  return *icons;
}

}  // namespace

void embed_program_icon(uint32_t id, WindowIcon icon) {
  auto shared = std::make_shared<const WindowIcon>(std::move(icon));
  EmbeddedIcons& icons = embedded_icons();
  std::lock_guard guard(icons.mutex);
  icons.by_id[id] = std::move(shared);
}

base::Result<ProgramModule> program_module() {
  // The main program is always loaded: asking for it by no name never loads anything.
  void* handle = dlopen(nullptr, RTLD_LAZY | RTLD_NOLOAD);
  if (handle == nullptr) {
    const char* reason = dlerror();
    return base::Error(reason ? reason : "the dynamic loader cannot name the program");
  }
  return ProgramModule{handle};
}

base::Result<std::shared_ptr<const WindowIcon>> load_program_icon(ProgramModule module, uint32_t id) {
  if (module.handle == nullptr) return base::Error("no module");
  EmbeddedIcons& icons = embedded_icons();
  std::lock_guard guard(icons.mutex);
  auto found = icons.by_id.find(id);
  if (found == icons.by_id.end()) return base::Error("the program embeds no icon resource " + std::to_string(id));
  return found->second;
}

}  // namespace host::win
