#pragma once

// How every account request sends and reads: the request to an address under the sign-in
// host, and the answer rule: a 2xx body is read as the expected record; any other status is
// the error "HTTP {status} {detail}", where the detail is the string member "error" of a JSON
// object body, else empty.

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "src/service/account/account_client.h"
#include "lib/json/json.h"
#include "src/service/net/http_client.h"
#include "src/runtime/async.h"

namespace kivora::account {

// A request to base_url + path. With a bearer token it carries "Authorization: Bearer {}";
// with a JSON body also "Content-Type: application/json".
net::Request account_request(const AccountClient& account, std::string method, std::string_view path,
                             const std::optional<std::string>& bearer = std::nullopt,
                             std::optional<std::string> json_body = std::nullopt);

// "HTTP {code} {phrase} {detail}"; "<unknown status code>" stands in for a missing phrase.
base::Error refusal_error(uint16_t status, std::string_view body);

// The whole body of a 2xx answer, or the failure to read it, or the refusal_error.
rt::Async<base::Result<std::string>> answer_body(net::Response response);

// The answer rule: the 2xx body read as T (a failure names line and column).
template <class T>
rt::Async<base::Result<T>> read_answer(net::Response response) {
  auto body = co_await answer_body(std::move(response));
  if (!body.ok()) co_return std::move(body).error();
  co_return json::json_read_document<T>(*body);
}

}  // namespace kivora::account
