// The authorisation step of the feed fetches: members-only addresses get the member's access
// token, which is cached and renewed from the session token a minute before it expires.

#include "src/service/account/account_client.h"
#include "src/service/account/answer.h"
#include "src/service/account/wire_records.h"
#include "lib/json/date_time.h"
#include "src/service/net/errors.h"

namespace kivora::account {

namespace {

// A token is used only while more than this is left of it.
constexpr int64_t kRenewalMarginSecs = 60;

}  // namespace

rt::Async<base::Result<net::Request>> AccountClient::authorize(net::Request request) {
  if (!is_members_only(request.url)) co_return request;
  auto cache = co_await access_token_.lock();
  auto token = co_await usable_access_token(*cache);
  if (!token.ok()) co_return std::move(token).error();
  request.headers.set("authorization", "Bearer " + *token);
  co_return request;
}

rt::Async<base::Result<std::string>> AccountClient::usable_access_token(std::optional<AccessToken>& cache) {
  const int64_t now = json::UtcTime::now().unix_secs;
  if (cache && now + kRenewalMarginSecs < cache->expires_at) co_return cache->token;

  cache.reset();
  std::optional<std::string> session = session_token();
  if (!session) co_return net::locked_error();
  auto sent = co_await http_->send(account_request(*this, "POST", "/api/auth/token", session));
  if (!sent.ok()) co_return std::move(sent).error();
  if (sent->status() == 401) {
    end_member_session();
    co_return net::locked_error();
  }
  auto answer = co_await read_answer<TokenResponse>(std::move(sent).take());
  if (!answer.ok()) co_return std::move(answer).error().context("access token");
  confirm_tiers(std::move(answer->tiers));
  cache = AccessToken{answer->access_token, answer->expires_at};
  co_return std::move(answer->access_token);
}

}  // namespace kivora::account
