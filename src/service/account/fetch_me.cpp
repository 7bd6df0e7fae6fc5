#include "src/service/account/fetch_me.h"

#include "src/service/account/answer.h"

namespace kivora::account {

rt::Async<base::Result<std::optional<Status>>> fetch_me(std::shared_ptr<AccountClient> account) {
  std::optional<std::string> session = account->session_token();
  if (!session) co_return std::optional<Status>();
  auto sent = co_await account->http().send(account_request(*account, "GET", "/api/me", session));
  if (!sent.ok()) co_return std::move(sent).error();
  if (sent->status() == 401) {
    account->end_member_session();
    co_return std::optional<Status>();
  }
  auto answer = co_await read_answer<MeResponse>(std::move(sent).take());
  if (!answer.ok()) co_return std::move(answer).error().context("account");
  MeResponse& me = *answer;

  Status status;
  for (const MeTier& tier : me.tiers) status.tiers.push_back(tier.slug);
  std::optional<std::string> slug;
  if (me.tier) {
    status.tier = me.tier->name;
    slug = me.tier->slug;
  }
  status.expires_at = membership_expiry(slug, me.memberships);
  status.email = std::move(me.user.email);
  status.points = std::move(me.points);

  account->confirm_tiers(status.tiers);
  account->set_status(status);
  co_return std::optional<Status>(std::move(status));
}

std::optional<std::string> membership_expiry(const std::optional<std::string>& tier_slug,
                                             const std::vector<MeMembership>& memberships) {
  if (!tier_slug) return std::nullopt;
  std::optional<std::string> latest;
  for (const MeMembership& membership : memberships) {
    if (membership.tier != *tier_slug || !membership.expires_at) continue;
    if (!latest || *membership.expires_at > *latest) latest = membership.expires_at;
  }
  return latest;
}

}  // namespace kivora::account
