#pragma once

// The custom-subscription requests: the catalogue and the member's list (reading), and
// creating, switching and deleting subscriptions (changing). All carry the session token;
// every answer that holds points refreshes the points of the account status. No retries.
//
// Reading requests give an empty result without a session, or when the service refuses it
// (which ends the session); changing requests fail with "not signed in" then. Errors of an
// answer carry the operation's context as the outermost message; a request that got no
// answer keeps the HTTP client's error alone.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "src/service/account/account_client.h"
#include "src/service/account/wire_records.h"
#include "src/service/net/http_client.h"
#include "src/runtime/async.h"
#include "src/core/service_records/custom_catalog.h"

namespace kivora::account {

// GET {base}/api/custom-subscriptions/catalog?lang={language}; context "custom catalog".
rt::Async<base::Result<std::optional<CustomCatalog>>> load_custom_catalog(std::shared_ptr<AccountClient> account,
                                                                         std::string language);

// GET {base}/api/custom-subscriptions?lang={language}; context "custom subscriptions".
rt::Async<base::Result<std::optional<CustomSubscriptionsResponse>>> load_custom_subscriptions(
    std::shared_ptr<AccountClient> account, std::string language);

// POST {base}/api/custom-subscriptions/batch with {"designer_id","aspect_ratio","resolution",
// "source_ids","lang"}; context "create custom subscriptions".
rt::Async<base::Result<CustomSubscriptionsResponse>> create_custom_subscriptions(
    std::shared_ptr<AccountClient> account, int64_t designer_id, std::string aspect_ratio, std::string resolution,
    std::vector<int64_t> source_ids, std::string language);

// PATCH {base}/api/custom-subscriptions/{id} with {"enabled","lang"}; context "toggle custom
// subscription".
rt::Async<base::Result<CustomSubscriptionsResponse>> toggle_custom_subscription(std::shared_ptr<AccountClient> account,
                                                                                int64_t id, bool enabled,
                                                                                std::string language);

// DELETE {base}/api/custom-subscriptions/{id}?lang={language}; context "delete custom
// subscription".
rt::Async<base::Result<CustomSubscriptionsResponse>> delete_custom_subscription(std::shared_ptr<AccountClient> account,
                                                                                int64_t id, std::string language);

// The common reader of an answer that carries a subscription list, without a context.
rt::Async<base::Result<CustomSubscriptionsResponse>> read_subscriptions_response(net::Response response);

}  // namespace kivora::account
