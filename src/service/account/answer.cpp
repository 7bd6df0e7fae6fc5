#include "src/service/account/answer.h"

#include <fmt/format.h>

#include "src/service/account/wire_records.h"
#include "src/service/net/status_text.h"

namespace kivora::account {

net::Request account_request(const AccountClient& account, std::string method, std::string_view path,
                             const std::optional<std::string>& bearer, std::optional<std::string> json_body) {
  net::Request request;
  request.method = std::move(method);
  request.url = account.base_url() + std::string(path);
  if (bearer) request.headers.set("authorization", "Bearer " + *bearer);
  if (json_body) {
    request.headers.set("content-type", "application/json");
    request.body = std::move(json_body);
  }
  return request;
}

base::Error refusal_error(uint16_t status, std::string_view body) {
  std::string detail;
  if (auto value = json_value_from_slice(body); value.ok()) {
    if (const json::JsonValue* error = value->find("error"); error != nullptr && error->is_string()) {
      detail = error->as_string();
    }
  }
  return base::Error(fmt::format("HTTP {} {}", net::status_text(status), detail));
}

rt::Async<base::Result<std::string>> answer_body(net::Response response) {
  auto body = co_await response.body();
  if (!body.ok()) co_return std::move(body).error();
  if (response.status() < 200 || response.status() > 299) co_return refusal_error(response.status(), *body);
  co_return std::move(body).take();
}

}  // namespace kivora::account
