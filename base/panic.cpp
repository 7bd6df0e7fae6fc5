#include "base/panic.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace base {

namespace {

std::mutex hook_mutex;

std::function<void(const PanicInfo&)>& hook() {
  static std::function<void(const PanicInfo&)> installed;
  return installed;
}

// Returns false when no hook is installed.
bool call_hook(const PanicInfo& info) {
  std::function<void(const PanicInfo&)> current;
  {
    std::lock_guard lock(hook_mutex);
    current = hook();
  }
  if (!current) return false;
  current(info);
  return true;
}

void write_stderr(const std::string& text) { std::fputs(text.c_str(), stderr); }

}  // namespace

std::string describe_panic(const PanicInfo& info) {
  return std::string(info.location.file_name()) + ":" + std::to_string(info.location.line()) +
         ":" + std::to_string(info.location.column()) + ": " + std::string(info.message);
}

void set_panic_hook(std::function<void(const PanicInfo&)> new_hook) {
  std::lock_guard lock(hook_mutex);
  hook() = std::move(new_hook);
}

void report_panic(std::string_view message, base::SourceLocation location) {
  PanicInfo info{message, location};
  if (!call_hook(info)) write_stderr("panic: " + describe_panic(info) + "\n");
}

void fatal(std::string_view message, base::SourceLocation location) {
  PanicInfo info{message, location};
  call_hook(info);
  // Standard error always hears of a broken contract, even when the hook writes only a log.
  write_stderr("fatal: " + describe_panic(info) + "\n");
  std::abort();
}

}  // namespace base
