#include "src/feeds/rss/web_address.h"

#include <curl/curl.h>

#include <memory>

#include "base/ascii.h"

namespace kivora::rss {
namespace {

struct UrlHandleFree {
  void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlHandleFree>;

struct CurlTextFree {
  void operator()(char* text) const { curl_free(text); }
};

// The part as text; empty when the address has none.
std::string get_part(CURLU* handle, CURLUPart part) {
  char* raw = nullptr;
  if (curl_url_get(handle, part, &raw, 0) != CURLUE_OK || raw == nullptr) return {};
  std::unique_ptr<char, CurlTextFree> owned(raw);
  return std::string(raw);
}

std::string ascii_lower(std::string text) {
  for (char& c : text) c = base::ascii_lower(c);
  return text;
}

}  // namespace

bool is_web_address(std::string_view text) {
  return base::starts_with_ignoring_ascii_case(text, "http://") || base::starts_with_ignoring_ascii_case(text, "https://");
}

base::Result<ParsedAddress> parse_address(std::string_view text) {
  UrlHandle handle(curl_url());
  if (!handle) return base::Error("out of memory");
  std::string owned(text);
  CURLUcode code = curl_url_set(handle.get(), CURLUPART_URL, owned.c_str(), CURLU_NON_SUPPORT_SCHEME);
  if (code == CURLUE_NO_HOST) return base::Error::with_kind(MissingHost{}, curl_url_strerror(code));
  if (code != CURLUE_OK) return base::Error(curl_url_strerror(code));
  ParsedAddress parsed;
  parsed.scheme = ascii_lower(get_part(handle.get(), CURLUPART_SCHEME));
  parsed.host = ascii_lower(get_part(handle.get(), CURLUPART_HOST));
  parsed.path = get_part(handle.get(), CURLUPART_PATH);
  curl_url_set(handle.get(), CURLUPART_FRAGMENT, nullptr, 0);
  if (!parsed.host.empty()) curl_url_set(handle.get(), CURLUPART_HOST, parsed.host.c_str(), 0);
  parsed.without_fragment = get_part(handle.get(), CURLUPART_URL);
  return parsed;
}

std::optional<std::string> resolve_web_address(std::string_view base, std::string_view reference) {
  std::string resolved;
  if (!resolve_web_address(base, reference, resolved)) return std::nullopt;
  return resolved;
}

bool resolve_web_address(std::string_view base, std::string_view reference, std::string& out) {
  reference = base::trim_ascii_whitespace(reference);
  if (reference.empty()) return false;
  // Most feeds give absolute addresses; they need no parser.
  if (reference.starts_with("https://") || reference.starts_with("http://")) {
    out.assign(reference);
    return true;
  }
  if (base.empty()) return false;
  UrlHandle handle(curl_url());
  if (!handle) return false;
  std::string owned_base(base);
  if (curl_url_set(handle.get(), CURLUPART_URL, owned_base.c_str(), 0) != CURLUE_OK) return false;
  std::string owned_reference(reference);
  if (curl_url_set(handle.get(), CURLUPART_URL, owned_reference.c_str(), CURLU_URLENCODE) != CURLUE_OK) return false;
  std::string resolved = get_part(handle.get(), CURLUPART_URL);
  if (!is_web_address(resolved)) return false;
  out = std::move(resolved);
  return true;
}

}  // namespace kivora::rss
