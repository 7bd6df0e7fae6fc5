#include "framework_windows/app_icon.h"

#include "host/win/program_icons.h"

namespace brix_windows {

base::Result<std::shared_ptr<const host::win::WindowIcon>> load_app_icon() {
  const host::win::ProgramModule module = TRY_CONTEXT(host::win::program_module(), "unable to get module handle");
  return TRY_CONTEXT(host::win::load_program_icon(module, 1), "unable to load icon file");
}

}  // namespace brix_windows
