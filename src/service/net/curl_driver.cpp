#include <algorithm>
#include <chrono>
#include <limits>
#include <mutex>

#include "base/thread_name.h"
#include "src/service/net/curl_transfer.h"

namespace kivora::net::detail {

namespace {

base::Result<void> init_curl_once() {
  static const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (code != CURLE_OK) return base::Error(curl_easy_strerror(code)).context("start libcurl");
  return {};
}

}  // namespace

base::Result<std::shared_ptr<CurlDriver>> CurlDriver::start() {
  TRY(init_curl_once());
  auto driver = std::make_shared<CurlDriver>(base::PassKey<CurlDriver>());
  driver->multi_ = curl_multi_init();
  if (driver->multi_ == nullptr) return base::Error("cannot start an HTTP client");
  try {
    driver->thread_ = std::thread([raw = driver.get()] { raw->run(); });
  } catch (const std::system_error& e) {
    return base::Error(e.what()).context("start an HTTP client");
  }
  return driver;
}

base::Result<std::shared_ptr<CurlDriver>> CurlDriver::shared() {
  static std::mutex mutex;
  static std::weak_ptr<CurlDriver> current;
  std::lock_guard lock(mutex);
  if (auto driver = current.lock()) return driver;
  auto driver = TRY(start());
  current = driver;
  return driver;
}

CurlDriver::~CurlDriver() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  if (thread_.joinable()) {
    curl_multi_wakeup(multi_);
    thread_.join();
  }
  if (multi_ != nullptr) curl_multi_cleanup(multi_);
}

// Callers hold the driver, so it is never stopping while they add or cancel.
void CurlDriver::add(std::shared_ptr<Transfer> transfer) {
  std::optional<std::string> broken;
  {
    std::lock_guard lock(mutex_);
    broken = broken_;
    if (!broken) adding_.push_back(transfer);
  }
  if (broken) return transfer->driver_failed(*broken);
  curl_multi_wakeup(multi_);
}

void CurlDriver::cancel(std::shared_ptr<Transfer> transfer) {
  {
    std::lock_guard lock(mutex_);
    cancelling_.push_back(std::move(transfer));
  }
  curl_multi_wakeup(multi_);
}

void CurlDriver::resume(std::shared_ptr<Transfer> transfer) {
  {
    std::lock_guard lock(mutex_);
    resuming_.push_back(std::move(transfer));
  }
  curl_multi_wakeup(multi_);
}

int CurlDriver::end_read_time_outs() {
  // With nothing running there is no time-out to watch: the driver sleeps until a wake-up
  // (new work or the stop), so an idle client costs no wake-ups.
  if (running_.empty()) return std::numeric_limits<int>::max();
  const auto now = std::chrono::steady_clock::now();
  auto next = now + std::chrono::seconds(1);
  for (auto it = running_.begin(); it != running_.end();) {
    const auto deadline = it->second->read_deadline();
    if (deadline && *deadline <= now) {
      curl_multi_remove_handle(multi_, it->first);
      it->second->read_timed_out();
      it = running_.erase(it);
      continue;
    }
    if (deadline) next = std::min(next, *deadline);
    ++it;
  }
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(next - now).count());
}

void CurlDriver::run() {
  base::name_current_thread("curl-driver");
  for (;;) {
    std::vector<std::shared_ptr<Transfer>> adding, cancelling, resuming;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) break;
      adding.swap(adding_);
      cancelling.swap(cancelling_);
      resuming.swap(resuming_);
    }
    for (auto& transfer : adding) {
      if (curl_multi_add_handle(multi_, transfer->easy()) != CURLM_OK) {
        transfer->finished(CURLE_FAILED_INIT);
        continue;
      }
      running_.emplace(transfer->easy(), std::move(transfer));
    }
    for (auto& transfer : cancelling) {
      auto it = running_.find(transfer->easy());
      if (it == running_.end()) continue;
      curl_multi_remove_handle(multi_, it->first);
      running_.erase(it);
      transfer->dropped();
    }
    for (auto& transfer : resuming) {
      // curl hands the bytes it kept to the write callback from within the call.
      if (running_.contains(transfer->easy())) curl_easy_pause(transfer->easy(), CURLPAUSE_CONT);
    }

    int still_running = 0;
    if (CURLMcode code = curl_multi_perform(multi_, &still_running); code != CURLM_OK) {
      stop_broken(code);
      return;
    }
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      CURL* easy = message->easy_handle;
      const CURLcode code = message->data.result;
      curl_multi_remove_handle(multi_, easy);
      auto it = running_.find(easy);
      if (it == running_.end()) continue;
      std::shared_ptr<Transfer> transfer = std::move(it->second);
      running_.erase(it);
      transfer->finished(code);
    }
    // A poll that keeps failing would turn this loop into a spin.
    if (CURLMcode code = curl_multi_poll(multi_, nullptr, 0, end_read_time_outs(), nullptr); code != CURLM_OK) {
      stop_broken(code);
      return;
    }
  }

  for (auto& [easy, transfer] : running_) {
    curl_multi_remove_handle(multi_, easy);
    transfer->dropped();
  }
  running_.clear();
  std::lock_guard lock(mutex_);
  for (auto& transfer : adding_) transfer->dropped();
  adding_.clear();
  cancelling_.clear();
  resuming_.clear();
}

void CurlDriver::stop_broken(CURLMcode code) {
  const std::string cause = curl_multi_strerror(code);
  std::vector<std::shared_ptr<Transfer>> adding;
  {
    std::lock_guard lock(mutex_);
    broken_ = cause;
    adding.swap(adding_);
    cancelling_.clear();
    resuming_.clear();
  }
  for (auto& [easy, transfer] : running_) {
    curl_multi_remove_handle(multi_, easy);
    transfer->driver_failed(cause);
  }
  running_.clear();
  for (auto& transfer : adding) transfer->driver_failed(cause);
}

}  // namespace kivora::net::detail
