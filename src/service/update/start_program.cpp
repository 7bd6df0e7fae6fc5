#include "src/service/update/start_program.h"

#include "host/shell/spawn_program.h"

namespace kivora::update {

base::Result<void> start_program(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
  TRY(host::shell::spawn_program(program.string(), arguments, {.new_session = true}));
  return {};
}

}  // namespace kivora::update
