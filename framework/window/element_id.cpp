#include "framework/window/element_id.h"

#include <string_view>
#include <vector>

#include "base/overloaded.h"

namespace brix {

namespace {

// A path's components as comparison sees them: a leading "/" is one component, empty
// components and "." after the first component do not count.
std::vector<std::string_view> path_components(const std::filesystem::path& path) {
  std::string_view text = path.native();
  std::vector<std::string_view> components;
  size_t start = 0;
  if (!text.empty() && text.front() == '/') {
    components.push_back(text.substr(0, 1));
    start = 1;
  }
  while (start <= text.size()) {
    size_t end = text.find('/', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view part = text.substr(start, end - start);
    bool leading_dot = part == "." && components.empty();
    if (!part.empty() && (part != "." || leading_dot)) components.push_back(part);
    start = end + 1;
  }
  return components;
}

bool paths_equal(const std::filesystem::path& a, const std::filesystem::path& b) {
  if (a.native() == b.native()) return true;
  return path_components(a) == path_components(b);
}

std::string uuid_text(const std::array<uint8_t, 16>& bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += fmt::format("{:02x}", bytes[i]);
  }
  return out;
}

std::string_view as_chars(const auto& bytes) {
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace

void ElementId::hash_into(IdHasher& hasher) const {
  hasher.write(kind());
  std::visit(base::Overloaded{
                 [&](const element_id::View& v) { hasher.write(v.entity.as_u64()); },
                 [&](const element_id::Integer& v) { hasher.write(v.value); },
                 [&](const element_id::Name& v) { hasher.write_text(v.name.view()); },
                 [&](const element_id::Uuid& v) { hasher.write_bytes(as_chars(v.bytes)); },
                 [&](const element_id::FocusHandle& v) { hasher.write(v.id.as_u64()); },
                 [&](const element_id::NamedInteger& v) {
                   hasher.write_text(v.name.view());
                   hasher.write(v.value);
                 },
                 [&](const element_id::Path& v) {
                   std::vector<std::string_view> components = path_components(*v.path);
                   hasher.write(components.size());
                   for (std::string_view component : components) hasher.write_text(component);
                 },
                 [&](const element_id::CodeLocation& v) {
                   hasher.write_text(v.file);
                   hasher.write(v.line);
                   hasher.write(v.column);
                 },
                 [&](const element_id::NamedChild& v) {
                   v.parent->hash_into(hasher);
                   hasher.write_text(v.name.view());
                 },
                 [&](const element_id::OpaqueId& v) {
                   hasher.write(20);
                   hasher.write_bytes(as_chars(v.bytes));
                 },
             },
             value_);
}

std::string ElementId::to_string() const {
  return std::visit(
      base::Overloaded{
          [](const element_id::View& v) { return fmt::format("view-{}", v.entity.as_u64()); },
          [](const element_id::Integer& v) { return fmt::format("{}", v.value); },
          [](const element_id::Name& v) { return std::string(v.name.view()); },
          [](const element_id::Uuid& v) { return uuid_text(v.bytes); },
          [](const element_id::FocusHandle&) { return std::string("FocusHandle"); },
          [](const element_id::NamedInteger& v) { return fmt::format("{}-{}", v.name.view(), v.value); },
          [](const element_id::Path& v) {
            // Invalid UTF-8 shows as U+FFFD, one per bad sequence start.
            std::string out;
            std::string_view text = v.path->native();
            for (size_t i = 0; i < text.size();) {
              auto byte = static_cast<uint8_t>(text[i]);
              size_t length = byte < 0x80         ? 1
                              : (byte >> 5) == 6  ? 2
                              : (byte >> 4) == 14 ? 3
                              : (byte >> 3) == 30 ? 4
                                                  : 0;
              bool valid = length > 0 && i + length <= text.size();
              for (size_t k = 1; valid && k < length; ++k) valid = (static_cast<uint8_t>(text[i + k]) >> 6) == 2;
              if (valid) {
                out.append(text.substr(i, length));
                i += length;
              } else {
                out += "\xEF\xBF\xBD";
                ++i;
              }
            }
            return out;
          },
          [](const element_id::CodeLocation& v) { return fmt::format("{}:{}:{}", v.file, v.line, v.column); },
          [](const element_id::NamedChild& v) { return fmt::format("{}-{}", v.parent->to_string(), v.name.view()); },
          [](const element_id::OpaqueId& v) { return fmt::format("[{}]", fmt::join(v.bytes, ", ")); },
      },
      value_);
}

bool operator==(const ElementId& a, const ElementId& b) {
  if (a.value_.index() != b.value_.index()) return false;
  return std::visit(
      [&]<class Kind>(const Kind& left) {
        const Kind& right = std::get<Kind>(b.value_);
        if constexpr (std::is_same_v<Kind, element_id::View>) {
          return left.entity == right.entity;
        } else if constexpr (std::is_same_v<Kind, element_id::FocusHandle>) {
          return left.id == right.id;
        } else if constexpr (std::is_same_v<Kind, element_id::Integer>) {
          return left.value == right.value;
        } else if constexpr (std::is_same_v<Kind, element_id::Name>) {
          return left.name == right.name;
        } else if constexpr (std::is_same_v<Kind, element_id::Uuid> || std::is_same_v<Kind, element_id::OpaqueId>) {
          return left.bytes == right.bytes;
        } else if constexpr (std::is_same_v<Kind, element_id::NamedInteger>) {
          return left.value == right.value && left.name == right.name;
        } else if constexpr (std::is_same_v<Kind, element_id::Path>) {
          return left.path == right.path || paths_equal(*left.path, *right.path);
        } else if constexpr (std::is_same_v<Kind, element_id::CodeLocation>) {
          return left.column == right.column && left.line == right.line && left.file == right.file;
        } else {
          static_assert(std::is_same_v<Kind, element_id::NamedChild>);
          return (left.parent == right.parent || *left.parent == *right.parent) && left.name == right.name;
        }
      },
      a.value_);
}

}  // namespace brix
