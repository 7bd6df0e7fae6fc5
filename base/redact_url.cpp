#include "base/redact_url.h"

namespace base {

std::string redact_url(std::string_view url) {
  const auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return std::string(url);
  const auto authority_begin = scheme_end + 3;
  const auto authority_end = url.find_first_of("/?#", authority_begin);
  const std::string_view authority = url.substr(authority_begin, authority_end - authority_begin);
  const auto at = authority.rfind('@');
  if (at == std::string_view::npos) return std::string(url);
  std::string redacted(url.substr(0, authority_begin));
  redacted += url.substr(authority_begin + at + 1);
  return redacted;
}

}  // namespace base
