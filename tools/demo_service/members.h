#pragma once

// Device sign-in, sessions and access tokens of the demo service's members.

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivora::demo {

// Who signed in: an e-mail address and the tier of the membership (a slug; empty for none).
struct Member {
  std::string email = "member@kivora.example";
  std::string tier = "pro";

  // The tier slugs the member holds: every tier up to and including `tier`.
  std::vector<std::string> tier_slugs() const;
};

struct DeviceStart {
  std::string device_code;
  std::string user_code;  // "ABCD-EFGH"
};

enum class PollState { pending, ok, denied, expired, unknown };

struct AccessGrant {
  std::string token;
  int64_t expires_at = 0;  // Unix seconds
};

struct PollResult {
  PollState state = PollState::unknown;
  std::string session_token;
  AccessGrant access;
  Member member;
};

class Members {
 public:
  Members(std::chrono::seconds device_lifetime, std::chrono::seconds access_lifetime);

  DeviceStart start_device();
  // An approved code answers ok once: it gives a new session and is used up.
  PollResult poll(std::string_view device_code);
  // Decides a pending, unexpired code; false when there is none such.
  bool decide(std::string_view user_code, bool approve, Member member);
  std::optional<std::string> latest_user_code() const;

  std::optional<Member> session_member(std::string_view session_token) const;
  // A new access token for a live session; none for an unknown or ended one.
  std::optional<AccessGrant> grant_access(std::string_view session_token);
  bool access_valid(std::string_view access_token) const;
  void end_session(std::string_view session_token);
  void revoke_sessions();
  // Ends the access tokens only; sessions stay and can obtain new ones.
  void expire_access_tokens();
  void set_access_lifetime(std::chrono::seconds lifetime);

 private:
  struct Grant {
    std::string user_code;
    std::chrono::steady_clock::time_point expires;
    enum class Decision { pending, approved, denied } decision = Decision::pending;
    Member member;
  };

  AccessGrant new_access();

  mutable std::mutex mutex_;
  const std::chrono::seconds device_lifetime_;
  std::chrono::seconds access_lifetime_;
  std::map<std::string, Grant, std::less<>> grants_;  // by device code
  std::optional<std::string> latest_user_code_;
  std::map<std::string, Member, std::less<>> sessions_;
  std::map<std::string, int64_t, std::less<>> access_tokens_;  // token -> expiry
};

}  // namespace kivora::demo
