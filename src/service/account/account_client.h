#pragma once

// The one object that knows who the member is: the session token of a device sign-in (kept
// between runs in the session store), the short-lived access token of the members-only
// feeds, the member's tier slugs and the account status the settings show. Built once at
// start-up with the clients of the feed fetches around it, shared by counted handles, and
// never rebuilt.
//
// Each field has a lock of its own, held only to copy or replace the value; the access
// token's lock is asynchronous and is the only one held across a request. Neither token ever
// reaches a log line or an error text.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "host/shell/session_store.h"
#include "src/core/service_records/account_status.h"
#include "src/runtime/mutex.h"
#include "src/service/account/session_read.h"
#include "src/service/net/http_client.h"
#include "src/service/net/net_clients.h"

namespace kivora::account {

struct AccessToken {
  std::string token;
  int64_t expires_at = 0;  // Unix seconds, UTC
};

class AccountClient final : public net::Authorizer {
 public:
  // Reads the stored session token: present means signed in. A store that has not answered
  // within a second leaves the client signed out until it does.
  AccountClient(std::string base_url, std::shared_ptr<net::HttpClient> http,
                std::unique_ptr<host::shell::SessionStore> session_store);

  // "https://{sign-in host}" without trailing "/"; every account address is this and a path.
  const std::string& base_url() const { return base_url_; }
  net::HttpClient& http() const { return *http_; }

  bool is_signed_in() const;
  std::optional<std::string> session_token() const;
  // False while the stored session is still being read: signed out then says nothing about
  // the member's data.
  bool session_known() const;
  // Runs `handler` (on a thread of the store's) when the stored session is read after the
  // start went on without it; a sign-in or sign-out in the meantime wins over what it read.
  void on_late_session(std::function<void()> handler);
  // The tier slugs as last known; empty when signed out.
  std::vector<std::string> account_summary() const;
  // The tier slugs the service confirmed during this run: an empty list when signed out, none
  // while signed in and unconfirmed.
  std::optional<std::vector<std::string>> confirmed_tiers() const;
  std::optional<Status> membership_status() const;

  // Stores the points into the held status; dropped while no status is held.
  void set_points(PointsSummary points);
  // Start-up only: the status state.json kept, taken unless signed out or confirmed already.
  void restore_status(Status status);
  // Forgets the member session everywhere: in memory and in the session store. The cached
  // access token stays until its owner empties it.
  void end_member_session();

  // --- For the account requests ---

  // A successful sign-in: stores the session token (a failure to store it is logged; the
  // session then lasts for this run) and keeps it.
  void start_session(std::string session_token);
  // The tier slugs of a service answer: both the known and the confirmed ones.
  void confirm_tiers(std::vector<std::string> tiers);
  void set_status(Status status);
  rt::Async<void> set_access_token(std::optional<AccessToken> token);

  // Members-only addresses (the sign-in address followed by "/m/") get the member's access
  // token, renewed from the session token shortly before it expires; others pass unchanged
  // without taking any lock. Fails with Locked when no session can authorise it.
  rt::Async<base::Result<net::Request>> authorize(net::Request request) override;
  rt::Async<void> forget_access_token() override;

  bool is_members_only(std::string_view url) const;

 private:
  // With the access-token lock held: a token that is good for more than a minute, renewed
  // when needed.
  rt::Async<base::Result<std::string>> usable_access_token(std::optional<AccessToken>& cache);

  const std::string base_url_;
  const std::shared_ptr<net::HttpClient> http_;
  // With the session lock held: takes up a stored session that was read after the start.
  void take_late_session() const;

  const std::shared_ptr<host::shell::SessionStore> session_store_;
  const std::shared_ptr<SessionRead> session_read_;

  mutable std::mutex session_mutex_;
  mutable std::optional<std::string> session_;
  mutable bool session_pending_ = false;
  rt::Mutex<std::optional<AccessToken>> access_token_;
  mutable std::mutex tiers_mutex_;
  std::vector<std::string> tiers_;
  mutable std::mutex confirmed_tiers_mutex_;
  std::optional<std::vector<std::string>> confirmed_tiers_;
  mutable std::mutex status_mutex_;
  std::optional<Status> status_;
};

// The account client and the clients of the feed fetches that it authorises.
struct AccountClients {
  std::shared_ptr<AccountClient> account;
  net::NetClients net;
};

// Built once at start-up: the account client's own HTTP client (the program ends with "HTTP
// client" when it cannot be built), the session read from the store, the standard and the
// download client (their failure is returned) and a limiter of max(concurrency, 1) permits.
base::Result<AccountClients> new_account_client(uint32_t concurrency, std::string base_url,
                                                std::unique_ptr<host::shell::SessionStore> session_store);

// The same for the deployment's sign-in origin and the keyring entry "kivora/session".
base::Result<AccountClients> new_account_client(uint32_t concurrency);

}  // namespace kivora::account
