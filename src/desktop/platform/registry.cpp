#include "src/desktop/platform/registry.h"

#include <charconv>

namespace kivora::platform {

namespace {

// UTF-16 units of a UTF-8 text: one per character, two for those beyond the first plane.
size_t utf16_units(std::string_view text) {
  size_t units = 0;
  for (unsigned char byte : text) {
    if ((byte & 0xC0) != 0x80) ++units;  // a character starts here
    if (byte >= 0xF0) ++units;           // it needs a surrogate pair
  }
  return units;
}

std::string_view trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\r\f\v";
  size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

}  // namespace

std::optional<std::string> read_registry_string(RegistryRoot root, std::string_view subkey, std::string_view name) {
  auto registry = host::shell::Registry::for_current_user();
  if (!registry) return std::nullopt;
  auto value = registry->read_string(root, subkey, name);
  // The reader's buffer holds 1024 units with the terminating zero.
  if (value && utf16_units(*value) > 1023) return std::nullopt;
  return value;
}

uint32_t read_os_build() {
  auto text = read_registry_string(RegistryRoot::LocalMachine, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
                                   "CurrentBuildNumber");
  if (!text) return 0;
  std::string_view digits = trim(*text);
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty() || digits.front() == '+' || digits.front() == '-') return 0;
  uint32_t number = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error != std::errc() || end != digits.data() + digits.size()) return 0;
  return number;
}

uint32_t os_build_number() {
  static const uint32_t build = read_os_build();
  return build;
}

}  // namespace kivora::platform
