#include "src/core/logging/panic_hook.h"

#include <cstdlib>
#include <exception>
#include <string>

#include "base/log.h"
#include "base/panic.h"

namespace kivora::logging {

namespace {

void log_panic(const base::PanicInfo& info) {
  base::log::write(base::log::Level::Error, "kivora::logging", "panic: " + base::describe_panic(info),
                   info.location.file_name(), info.location.line());
}

[[noreturn]] void on_terminate() {
  std::string message = "terminate called without an active exception";
  if (std::exception_ptr current = std::current_exception()) {
    message = "uncaught exception";
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& error) {
      message += ": ";
      message += error.what();
    } catch (...) {
    }
  }
  base::report_panic(message);
  std::abort();
}

}  // namespace

void install_panic_hook() {
  base::set_panic_hook(log_panic);
  std::set_terminate(on_terminate);
}

}  // namespace kivora::logging
