#include "src/service/net/curl_transfer.h"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

#include "src/service/net/errors.h"

namespace kivora::net::detail {

namespace {

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

uint16_t status_of(std::string_view status_line) {
  // "HTTP/1.1 200 OK", "HTTP/2 404"
  const auto space = status_line.find(' ');
  if (space == std::string_view::npos) return 0;
  unsigned value = 0;
  const char* begin = status_line.data() + space + 1;
  const char* end = status_line.data() + std::min(status_line.size(), space + 4);
  auto [ptr, error] = std::from_chars(begin, end, value);
  if (error != std::errc() || ptr != end) return 0;
  return static_cast<uint16_t>(value);
}

// A response that curl does not follow: anything but 1xx and a redirect with a Location.
bool is_final(const ResponseHead& head) {
  if (head.status < 200) return false;
  const bool redirect = head.status >= 300 && head.status < 400 && head.status != 304;
  return !(redirect && head.headers.get("location"));
}

// A transfer runs only with every option it asked for: one left out without a word (the
// protocol restriction, the trusted certificates) would run it under rules it did not choose.
template <class Value>
base::Result<void> set(CURL* easy, CURLoption option, Value value) {
  const CURLcode code = curl_easy_setopt(easy, option, value);
  if (code == CURLE_OK) return {};
  return base::Error(fmt::format("curl refused option {}: {}", static_cast<int>(option), curl_easy_strerror(code)))
      .context("set up the HTTP transfer");
}

}  // namespace

base::Result<std::shared_ptr<Transfer>> Transfer::create(const ClientProfile& profile, const Request& request) {
  auto transfer = std::make_shared<Transfer>(base::PassKey<Transfer>());
  CURL* easy = curl_easy_init();
  if (easy == nullptr) return base::Error("cannot start an HTTP transfer");
  transfer->easy_ = easy;
  transfer->max_body_bytes_ = profile.max_body_bytes;

  TRY(set(easy, CURLOPT_URL, request.url.c_str()));
  TRY(set(easy, CURLOPT_NOSIGNAL, 1L));
  TRY(set(easy, CURLOPT_ERRORBUFFER, transfer->error_buffer_));
  TRY(set(easy, CURLOPT_HEADERFUNCTION, &Transfer::on_header));
  TRY(set(easy, CURLOPT_HEADERDATA, transfer.get()));
  TRY(set(easy, CURLOPT_WRITEFUNCTION, &Transfer::on_body));
  TRY(set(easy, CURLOPT_WRITEDATA, transfer.get()));

  // Only the web's own protocols, on the first request and on every redirect; credentials
  // stay with the host they were meant for.
  TRY(set(easy, CURLOPT_PROTOCOLS_STR, "http,https"));
  TRY(set(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"));
  TRY(set(easy, CURLOPT_FOLLOWLOCATION, 1L));
  TRY(set(easy, CURLOPT_MAXREDIRS, 10L));
  TRY(set(easy, CURLOPT_UNRESTRICTED_AUTH, 0L));

  if (profile.user_agent) TRY(set(easy, CURLOPT_USERAGENT, profile.user_agent->c_str()));
  if (profile.connect_timeout) {
    TRY(set(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(profile.connect_timeout->count())));
  }
  std::optional<std::chrono::milliseconds> total_timeout = profile.total_timeout;
  if (request.timeout) total_timeout = std::min(total_timeout.value_or(*request.timeout), *request.timeout);
  if (total_timeout) TRY(set(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(total_timeout->count())));
  // The read time-out is the driver's: curl's low-speed limit averages over seconds.
  transfer->read_timeout_ = profile.read_timeout;
  if (profile.trusted_certificates_pem) {
    curl_blob blob{};
    blob.data = const_cast<char*>(profile.trusted_certificates_pem->data());
    blob.len = profile.trusted_certificates_pem->size();
    blob.flags = CURL_BLOB_COPY;
    TRY(set(easy, CURLOPT_CAINFO_BLOB, &blob));
  }

  for (const auto& [name, value] : request.headers.fields()) {
    transfer->header_list_ = curl_slist_append(transfer->header_list_, fmt::format("{}: {}", name, value).c_str());
  }
  if (request.body) transfer->header_list_ = curl_slist_append(transfer->header_list_, "Expect:");
  if (transfer->header_list_ != nullptr) TRY(set(easy, CURLOPT_HTTPHEADER, transfer->header_list_));

  if (request.method == "POST") {
    TRY(set(easy, CURLOPT_POST, 1L));
  } else if (request.method == "HEAD") {
    TRY(set(easy, CURLOPT_NOBODY, 1L));
  } else if (request.method != "GET") {
    TRY(set(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str()));
  }
  if (request.body || request.method == "POST") {
    const std::string& body = request.body ? *request.body : std::string();
    TRY(set(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size())));
    TRY(set(easy, CURLOPT_COPYPOSTFIELDS, body.c_str()));
  }
  return transfer;
}

Transfer::~Transfer() {
  if (easy_ != nullptr) curl_easy_cleanup(easy_);
  if (header_list_ != nullptr) curl_slist_free_all(header_list_);
}

size_t Transfer::on_header(char* data, size_t size, size_t count, void* self) {
  static_cast<Transfer*>(self)->header_line(std::string_view(data, size * count));
  return size * count;
}

void Transfer::header_line(std::string_view line) {
  std::lock_guard lock(mutex_);
  last_progress_ = std::chrono::steady_clock::now();
  if (line.starts_with("HTTP/")) {
    incoming_ = ResponseHead{};
    incoming_.status = status_of(line);
    return;
  }
  line = trim_blanks(line);
  if (line.empty()) {
    if (!head_ready_ && is_final(incoming_)) head_done(std::move(incoming_));
    return;
  }
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return;
  incoming_.headers.add(std::string(line.substr(0, colon)), std::string(trim_blanks(line.substr(colon + 1))));
}

void Transfer::head_done(ResponseHead head) {
  head_ = std::move(head);
  head_ready_ = true;
  waiters_.wake_all();
}

size_t Transfer::on_body(char* data, size_t size, size_t count, void* self) {
  auto* transfer = static_cast<Transfer*>(self);
  const size_t length = size * count;
  std::lock_guard lock(transfer->mutex_);
  transfer->last_progress_ = std::chrono::steady_clock::now();
  if (!transfer->head_ready_) transfer->head_done(std::move(transfer->incoming_));
  if (transfer->received_ + length > transfer->max_body_bytes_) {
    transfer->too_large_ = true;
    return 0;  // curl ends the transfer
  }
  if (!transfer->whole_body_ && transfer->body_.size() >= kStreamBuffer) {
    // curl keeps these bytes and hands them over again once the driver resumes it.
    transfer->paused_ = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  transfer->body_.append(data, length);
  transfer->received_ += length;
  if (!transfer->whole_body_ && transfer->body_.size() >= kWakeReader) {
    transfer->waiters_.wake_all();
  }
  return length;
}

void Transfer::finished(CURLcode code) {
  std::lock_guard lock(mutex_);
  end_ = End::Finished;
  code_ = code;
  if (code == CURLE_OK && !head_ready_) {
    long status = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    incoming_.status = static_cast<uint16_t>(status);
    head_done(std::move(incoming_));
  }
  waiters_.wake_all();
}

void Transfer::read_timed_out() {
  std::lock_guard lock(mutex_);
  if (end_ != End::Running) return;
  end_ = End::Finished;
  code_ = CURLE_OPERATION_TIMEDOUT;
  read_timed_out_ = true;
  waiters_.wake_all();
}

std::optional<std::chrono::steady_clock::time_point> Transfer::read_deadline() {
  std::lock_guard lock(mutex_);
  if (!read_timeout_ || paused_) return std::nullopt;
  return last_progress_ + *read_timeout_;
}

void Transfer::dropped() {
  std::lock_guard lock(mutex_);
  if (end_ != End::Running) return;
  end_ = End::Dropped;
  waiters_.wake_all();
}

void Transfer::driver_failed(std::string cause) {
  std::lock_guard lock(mutex_);
  if (end_ != End::Running) return;
  end_ = End::DriverFailed;
  driver_failure_ = std::move(cause);
  waiters_.wake_all();
}

bool Transfer::ended() {
  std::lock_guard lock(mutex_);
  return end_ != End::Running;
}

base::Error Transfer::failure() const {
  if (too_large_) {
    return permanent_error(fmt::format("response body larger than {} bytes", max_body_bytes_));
  }
  if (end_ == End::Dropped) return base::Error("the HTTP client stopped");
  if (end_ == End::DriverFailed) return base::Error(driver_failure_).context("the HTTP client stopped");
  if (read_timed_out_) {
    return base::Error(fmt::format("read timed out: nothing arrived for {} ms", read_timeout_->count()));
  }
  if (error_buffer_[0] != '\0') return base::Error(error_buffer_);
  return base::Error(curl_easy_strerror(code_));
}

rt::Async<base::Result<ResponseHead>> Transfer::head(std::shared_ptr<Transfer> transfer) {
  for (;;) {
    std::unique_lock lock(transfer->mutex_);
    if (transfer->head_ready_) co_return transfer->head_;
    if (transfer->end_ != End::Running) {
      co_return transfer->failure().context("error sending request");
    }
    co_await transfer->waiters_.wait(std::move(lock));
  }
}

bool Transfer::unpause() {
  if (!paused_) return false;
  paused_ = false;
  last_progress_ = std::chrono::steady_clock::now();
  return true;
}

rt::Async<base::Result<std::string>> Transfer::body(std::shared_ptr<CurlDriver> driver,
                                                    std::shared_ptr<Transfer> transfer) {
  {
    std::unique_lock lock(transfer->mutex_);
    transfer->whole_body_ = true;
    const bool resume = transfer->unpause();
    lock.unlock();
    if (resume) driver->resume(transfer);
  }
  for (;;) {
    std::unique_lock lock(transfer->mutex_);
    if (transfer->end_ == End::Finished && transfer->code_ == CURLE_OK) {
      co_return std::move(transfer->body_);
    }
    if (transfer->end_ != End::Running) {
      base::Error error = transfer->failure();
      if (!error.kind<Permanent>()) error.context("error reading body");
      co_return error;
    }
    co_await transfer->waiters_.wait(std::move(lock));
  }
}

rt::Async<base::Result<std::string>> Transfer::read_some(std::shared_ptr<CurlDriver> driver,
                                                         std::shared_ptr<Transfer> transfer) {
  for (;;) {
    std::unique_lock lock(transfer->mutex_);
    if (!transfer->body_.empty()) {
      std::string piece = std::move(transfer->body_);
      transfer->body_.clear();
      const bool resume = transfer->unpause();
      lock.unlock();
      if (resume) driver->resume(transfer);
      co_return piece;
    }
    if (transfer->end_ == End::Finished && transfer->code_ == CURLE_OK) co_return std::string();
    if (transfer->end_ != End::Running) {
      base::Error error = transfer->failure();
      if (!error.kind<Permanent>()) error.context("error reading body");
      co_return error;
    }
    co_await transfer->waiters_.wait(std::move(lock));
  }
}

}  // namespace kivora::net::detail
