#include "src/service/net/http_types.h"

#include <algorithm>
#include <cctype>

namespace kivora::net {

namespace {

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

void Headers::add(std::string name, std::string value) {
  fields_.emplace_back(lower(std::move(name)), std::move(value));
}

void Headers::set(std::string name, std::string value) {
  name = lower(std::move(name));
  std::erase_if(fields_, [&](const auto& field) { return field.first == name; });
  fields_.emplace_back(std::move(name), std::move(value));
}

std::optional<std::string_view> Headers::get(std::string_view name) const {
  const std::string wanted = lower(std::string(name));
  for (const auto& [field, value] : fields_) {
    if (field == wanted) return value;
  }
  return std::nullopt;
}

}  // namespace kivora::net
