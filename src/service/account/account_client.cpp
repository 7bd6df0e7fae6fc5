#include "src/service/account/account_client.h"

#include "base/log.h"
#include "base/panic.h"
#include "src/service/account/log_target.h"
#include "src/service/account/service_address.h"

namespace kivora::account {
namespace {

// A keyring answers within milliseconds; one that takes longer is not waited for.
constexpr std::chrono::milliseconds kSessionReadWait{1000};

}  // namespace

AccountClient::AccountClient(std::string base_url, std::shared_ptr<net::HttpClient> http,
                             std::unique_ptr<host::shell::SessionStore> session_store)
    : base_url_(std::move(base_url)),
      http_(std::move(http)),
      session_store_(std::move(session_store)),
      session_read_(SessionRead::start(session_store_, kSessionReadWait)) {
  std::optional<SessionRead::Answer> answer = session_read_->answer();
  session_pending_ = !answer.has_value();
  if (answer) session_ = std::move(*answer);
  if (session_pending_) LOG_INFO(kLogTarget, "the session store has not answered yet; going on signed out");
}

void AccountClient::take_late_session() const {
  if (!session_pending_) return;
  std::optional<SessionRead::Answer> answer = session_read_->answer();
  if (!answer) return;
  session_pending_ = false;
  session_ = std::move(*answer);
}

bool AccountClient::is_signed_in() const {
  std::lock_guard lock(session_mutex_);
  take_late_session();
  return session_.has_value();
}

std::optional<std::string> AccountClient::session_token() const {
  std::lock_guard lock(session_mutex_);
  take_late_session();
  return session_;
}

bool AccountClient::session_known() const {
  std::lock_guard lock(session_mutex_);
  take_late_session();
  return !session_pending_;
}

void AccountClient::on_late_session(std::function<void()> handler) {
  session_read_->on_late_answer(std::move(handler));
}

std::vector<std::string> AccountClient::account_summary() const {
  if (!is_signed_in()) return {};
  std::lock_guard lock(tiers_mutex_);
  return tiers_;
}

std::optional<std::vector<std::string>> AccountClient::confirmed_tiers() const {
  if (!is_signed_in()) return std::vector<std::string>{};
  std::lock_guard lock(confirmed_tiers_mutex_);
  return confirmed_tiers_;
}

std::optional<Status> AccountClient::membership_status() const {
  std::lock_guard lock(status_mutex_);
  return status_;
}

void AccountClient::set_points(PointsSummary points) {
  std::lock_guard lock(status_mutex_);
  if (status_) status_->points = std::move(points);
}

void AccountClient::restore_status(Status status) {
  if (!is_signed_in()) return;
  {
    std::lock_guard lock(confirmed_tiers_mutex_);
    if (confirmed_tiers_) return;
  }
  {
    std::lock_guard lock(tiers_mutex_);
    tiers_ = status.tiers;
  }
  std::lock_guard lock(status_mutex_);
  status_ = std::move(status);
}

void AccountClient::end_member_session() {
  LOG_INFO(kLogTarget, "member session ended");
  {
    std::lock_guard lock(session_mutex_);
    session_.reset();
    session_pending_ = false;
  }
  {
    std::lock_guard lock(tiers_mutex_);
    tiers_.clear();
  }
  {
    std::lock_guard lock(confirmed_tiers_mutex_);
    confirmed_tiers_.reset();
  }
  {
    std::lock_guard lock(status_mutex_);
    status_.reset();
  }
  session_store_->remove();
}

void AccountClient::start_session(std::string session_token) {
  if (auto stored = session_store_->write(session_token); !stored.ok()) {
    LOG_ERROR(kLogTarget, "saving the member session: {}", stored.error().to_string());
  }
  std::lock_guard lock(session_mutex_);
  session_ = std::move(session_token);
  session_pending_ = false;
}

void AccountClient::confirm_tiers(std::vector<std::string> tiers) {
  {
    std::lock_guard lock(tiers_mutex_);
    tiers_ = tiers;
  }
  std::lock_guard lock(confirmed_tiers_mutex_);
  confirmed_tiers_ = std::move(tiers);
}

void AccountClient::set_status(Status status) {
  std::lock_guard lock(status_mutex_);
  status_ = std::move(status);
}

rt::Async<void> AccountClient::set_access_token(std::optional<AccessToken> token) {
  auto cache = co_await access_token_.lock();
  *cache = std::move(token);
}

rt::Async<void> AccountClient::forget_access_token() { co_await set_access_token(std::nullopt); }

bool AccountClient::is_members_only(std::string_view url) const {
  return url.size() >= base_url_.size() + 3 && url.starts_with(base_url_) && url.substr(base_url_.size(), 3) == "/m/";
}

base::Result<AccountClients> new_account_client(uint32_t concurrency, std::string base_url,
                                                std::unique_ptr<host::shell::SessionStore> session_store) {
  auto http = net::HttpClient::create(net::account_client_profile());
  if (!http.ok()) base::fatal("HTTP client");
  auto account = std::make_shared<AccountClient>(std::move(base_url), std::move(http).take(), std::move(session_store));
  net::NetClients net = TRY(net::make_net_clients(concurrency, account));
  return AccountClients{std::move(account), std::move(net)};
}

base::Result<AccountClients> new_account_client(uint32_t concurrency) {
  return new_account_client(concurrency, signin_base_url(),
                            host::shell::secret_service_session_store("kivora/session"));
}

}  // namespace kivora::account
