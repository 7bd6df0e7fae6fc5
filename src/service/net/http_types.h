#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kivora::net {

// Header fields in the order they came, names in lower case.
class Headers {
 public:
  void add(std::string name, std::string value);
  // Replaces every field of that name with one.
  void set(std::string name, std::string value);
  // The first value of the field, compared without regard to case; none when absent.
  std::optional<std::string_view> get(std::string_view name) const;
  const std::vector<std::pair<std::string, std::string>>& fields() const { return fields_; }

 private:
  std::vector<std::pair<std::string, std::string>> fields_;
};

struct Request {
  std::string method = "GET";
  std::string url;
  Headers headers;
  // Sent with methods other than GET; POST sends an empty body when there is none.
  std::optional<std::string> body;
  // Bounds this request as the client's total time-out does, when it is the shorter.
  std::optional<std::chrono::milliseconds> timeout;
};

// The status and header fields of the final response (after redirects).
struct ResponseHead {
  uint16_t status = 0;
  Headers headers;
};

}  // namespace kivora::net
