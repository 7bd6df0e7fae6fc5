#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/source_location.h"

namespace base {

// What a panic hook is told: the message and where the panic started.
struct PanicInfo {
  std::string_view message;
  base::SourceLocation location;
};

// "{file}:{line}:{column}: {message}", the way a panic is displayed.
std::string describe_panic(const PanicInfo& info);

// Replaces the panic hook. Without one, panics are described on standard error.
void set_panic_hook(std::function<void(const PanicInfo&)> hook);

// Reports a panic through the hook without ending anything: used where a task or a thread
// caught an exception that ends only that task or thread.
void report_panic(std::string_view message,
                  base::SourceLocation location = base::SourceLocation::current());

// Ends the program over a broken internal contract, after reporting it as a panic.
[[noreturn]] void fatal(std::string_view message,
                        base::SourceLocation location = base::SourceLocation::current());

}  // namespace base
