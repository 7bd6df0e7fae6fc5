#include "tools/demo_service/members.h"

#include "tools/demo_service/content.h"
#include "tools/demo_service/random_text.h"

namespace kivora::demo {

namespace {

int64_t unix_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

PollResult answer(PollState state) {
  PollResult result;
  result.state = state;
  return result;
}

}  // namespace

std::vector<std::string> Member::tier_slugs() const {
  std::vector<std::string> slugs;
  if (tier.empty()) return slugs;
  for (const DemoTier& known : demo_tiers()) {
    slugs.push_back(known.slug);
    if (known.slug == tier) return slugs;
  }
  return {tier};
}

Members::Members(std::chrono::seconds device_lifetime, std::chrono::seconds access_lifetime)
    : device_lifetime_(device_lifetime), access_lifetime_(access_lifetime) {}

DeviceStart Members::start_device() {
  DeviceStart start{random_token(), random_text("BCDFGHJKLMNPQRSTVWXZ", 4) + "-" +
                                        random_text("BCDFGHJKLMNPQRSTVWXZ", 4)};
  std::lock_guard lock(mutex_);
  Grant grant;
  grant.user_code = start.user_code;
  grant.expires = std::chrono::steady_clock::now() + device_lifetime_;
  grants_[start.device_code] = std::move(grant);
  latest_user_code_ = start.user_code;
  return start;
}

PollResult Members::poll(std::string_view device_code) {
  std::lock_guard lock(mutex_);
  auto found = grants_.find(device_code);
  if (found == grants_.end()) return answer(PollState::unknown);
  Grant& grant = found->second;
  switch (grant.decision) {
    case Grant::Decision::denied:
      return answer(PollState::denied);
    case Grant::Decision::approved: {
      PollResult result = answer(PollState::ok);
      result.session_token = random_token();
      result.member = grant.member;
      sessions_[result.session_token] = grant.member;
      result.access = new_access();
      grants_.erase(found);
      return result;
    }
    case Grant::Decision::pending:
      break;
  }
  if (std::chrono::steady_clock::now() >= grant.expires) return answer(PollState::expired);
  return answer(PollState::pending);
}

bool Members::decide(std::string_view user_code, bool approve, Member member) {
  std::lock_guard lock(mutex_);
  for (auto& [code, grant] : grants_) {
    if (grant.user_code != user_code || grant.decision != Grant::Decision::pending) continue;
    if (std::chrono::steady_clock::now() >= grant.expires) return false;
    grant.decision = approve ? Grant::Decision::approved : Grant::Decision::denied;
    grant.member = std::move(member);
    return true;
  }
  return false;
}

std::optional<std::string> Members::latest_user_code() const {
  std::lock_guard lock(mutex_);
  return latest_user_code_;
}

std::optional<Member> Members::session_member(std::string_view session_token) const {
  std::lock_guard lock(mutex_);
  auto found = sessions_.find(session_token);
  if (found == sessions_.end()) return std::nullopt;
  return found->second;
}

std::optional<AccessGrant> Members::grant_access(std::string_view session_token) {
  std::lock_guard lock(mutex_);
  if (sessions_.find(session_token) == sessions_.end()) return std::nullopt;
  return new_access();
}

AccessGrant Members::new_access() {
  AccessGrant grant{random_token(), unix_now() + access_lifetime_.count()};
  access_tokens_[grant.token] = grant.expires_at;
  return grant;
}

bool Members::access_valid(std::string_view access_token) const {
  std::lock_guard lock(mutex_);
  auto found = access_tokens_.find(access_token);
  return found != access_tokens_.end() && unix_now() < found->second;
}

void Members::end_session(std::string_view session_token) {
  std::lock_guard lock(mutex_);
  if (auto found = sessions_.find(session_token); found != sessions_.end()) sessions_.erase(found);
}

void Members::revoke_sessions() {
  std::lock_guard lock(mutex_);
  sessions_.clear();
  access_tokens_.clear();
}

void Members::expire_access_tokens() {
  std::lock_guard lock(mutex_);
  access_tokens_.clear();
}

void Members::set_access_lifetime(std::chrono::seconds lifetime) {
  std::lock_guard lock(mutex_);
  access_lifetime_ = lifetime;
}

}  // namespace kivora::demo
