#pragma once

#include <cstdint>
#include <memory>

#include "base/result.h"
#include "host/win/window.h"

// The icons a program carries in its own module, by resource id, as the desktop shows them
// for its windows. The program embeds them once at start; windows look them up.
namespace host::win {

// The program's own module, whose embedded icons are looked up.
struct ProgramModule {
  void* handle = nullptr;
};

// Embeds `icon` as the program's icon resource `id`, replacing an earlier one.
void embed_program_icon(uint32_t id, WindowIcon icon);

// The program's module; fails with the dynamic loader's error when it cannot name it.
base::Result<ProgramModule> program_module();

// The icon resource `id` of `module`; fails when the module embeds none under that id.
base::Result<std::shared_ptr<const WindowIcon>> load_program_icon(ProgramModule module, uint32_t id);

}  // namespace host::win
