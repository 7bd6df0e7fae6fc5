#pragma once

// Web addresses as feeds use them: parsed, and resolved against the address of the document
// (or an xml:base) they appear in. Only http and https addresses come out of a resolution:
// anything else (data:, javascript:, file:, a reference without a base) is no address.

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace kivora::rss {

struct ParsedAddress {
  // Lower case.
  std::string scheme;
  // Lower case; empty when the address has none.
  std::string host;
  // From the first "/" after the host; "/" when the address gives none.
  std::string path;
  // The whole address written out again, without its fragment, scheme and host in lower case.
  std::string without_fragment;
};

// The kind of the error of an address without a host, such as "http://".
struct MissingHost {};

// Parses an absolute address of any scheme; the error is the URL parser's message, of the kind
// MissingHost when the host is missing.
base::Result<ParsedAddress> parse_address(std::string_view text);

// The reference, trimmed of white space, as an absolute http or https address: unchanged when
// it already begins with "http://" or "https://", else resolved against the base (which also
// writes the scheme in lower case). Nothing when there is no such address.
std::optional<std::string> resolve_web_address(std::string_view base, std::string_view reference);
// The same into `out`, which keeps its memory; false, and `out` unchanged, when there is none.
bool resolve_web_address(std::string_view base, std::string_view reference, std::string& out);

// Whether the text begins with "http://" or "https://", in any letter case.
bool is_web_address(std::string_view text);

}  // namespace kivora::rss
