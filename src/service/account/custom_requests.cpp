#include "src/service/account/custom_requests.h"

#include <fmt/format.h>

#include "src/service/account/answer.h"
#include "lib/json/writer.h"

namespace kivora::account {

namespace {

// Sends with the session token; none when there is no session or the service refused it.
rt::Async<base::Result<std::optional<net::Response>>> send_as_member(AccountClient& account, std::string method,
                                                                    std::string path,
                                                                    std::optional<std::string> json_body) {
  std::optional<std::string> session = account.session_token();
  if (!session) co_return std::optional<net::Response>();
  auto sent = co_await account.http().send(account_request(account, std::move(method), path, session, std::move(json_body)));
  if (!sent.ok()) co_return std::move(sent).error();
  if (sent->status() == 401) {
    account.end_member_session();
    co_return std::optional<net::Response>();
  }
  co_return std::optional<net::Response>(std::move(sent).take());
}

// A reading request: an empty result in place of a session.
template <class T>
rt::Async<base::Result<std::optional<T>>> read_as_member(AccountClient& account, std::string path,
                                                         const char* context) {
  auto sent = co_await send_as_member(account, "GET", std::move(path), std::nullopt);
  if (!sent.ok()) co_return std::move(sent).error();
  if (!*sent) co_return std::optional<T>();
  auto answer = co_await read_answer<T>(std::move(**sent));
  if (!answer.ok()) co_return std::move(answer).error().context(context);
  co_return std::optional<T>(std::move(answer).take());
}

// A changing request: "not signed in" in place of an empty result, the points of every
// answer kept.
rt::Async<base::Result<CustomSubscriptionsResponse>> change(std::shared_ptr<AccountClient> account, std::string method,
                                                            std::string path, std::optional<std::string> json_body,
                                                            const char* context) {
  auto sent = co_await send_as_member(*account, std::move(method), std::move(path), std::move(json_body));
  if (!sent.ok()) co_return std::move(sent).error();
  if (!*sent) co_return base::Error("not signed in");
  auto answer = co_await read_subscriptions_response(std::move(**sent));
  if (!answer.ok()) co_return std::move(answer).error().context(context);
  account->set_points(answer->points);
  co_return answer;
}

}  // namespace

rt::Async<base::Result<CustomSubscriptionsResponse>> read_subscriptions_response(net::Response response) {
  co_return co_await read_answer<CustomSubscriptionsResponse>(std::move(response));
}

rt::Async<base::Result<std::optional<CustomCatalog>>> load_custom_catalog(std::shared_ptr<AccountClient> account,
                                                                         std::string language) {
  auto catalog = co_await read_as_member<CustomCatalog>(*account, "/api/custom-subscriptions/catalog?lang=" + language,
                                                        "custom catalog");
  if (catalog.ok() && *catalog && (*catalog)->points) account->set_points(*(*catalog)->points);
  co_return catalog;
}

rt::Async<base::Result<std::optional<CustomSubscriptionsResponse>>> load_custom_subscriptions(
    std::shared_ptr<AccountClient> account, std::string language) {
  auto list = co_await read_as_member<CustomSubscriptionsResponse>(
      *account, "/api/custom-subscriptions?lang=" + language, "custom subscriptions");
  if (list.ok() && *list) account->set_points((*list)->points);
  co_return list;
}

rt::Async<base::Result<CustomSubscriptionsResponse>> create_custom_subscriptions(
    std::shared_ptr<AccountClient> account, int64_t designer_id, std::string aspect_ratio, std::string resolution,
    std::vector<int64_t> source_ids, std::string language) {
  json::Writer body;
  body.begin_object();
  body.key("designer_id");
  body.i64(designer_id);
  body.key("aspect_ratio");
  body.string(aspect_ratio);
  body.key("resolution");
  body.string(resolution);
  body.key("source_ids");
  body.begin_array();
  for (int64_t id : source_ids) body.i64(id);
  body.end_array();
  body.key("lang");
  body.string(language);
  body.end_object();
  co_return co_await change(std::move(account), "POST", "/api/custom-subscriptions/batch", std::move(body).take(),
                            "create custom subscriptions");
}

rt::Async<base::Result<CustomSubscriptionsResponse>> toggle_custom_subscription(std::shared_ptr<AccountClient> account,
                                                                                int64_t id, bool enabled,
                                                                                std::string language) {
  json::Writer body;
  body.begin_object();
  body.key("enabled");
  body.boolean(enabled);
  body.key("lang");
  body.string(language);
  body.end_object();
  co_return co_await change(std::move(account), "PATCH", fmt::format("/api/custom-subscriptions/{}", id),
                            std::move(body).take(), "toggle custom subscription");
}

rt::Async<base::Result<CustomSubscriptionsResponse>> delete_custom_subscription(std::shared_ptr<AccountClient> account,
                                                                                int64_t id, std::string language) {
  co_return co_await change(std::move(account), "DELETE", fmt::format("/api/custom-subscriptions/{}?lang={}", id, language),
                            std::nullopt, "delete custom subscription");
}

}  // namespace kivora::account
