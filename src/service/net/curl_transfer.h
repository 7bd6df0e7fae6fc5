#pragma once

// One HTTP exchange on a curl easy handle, and the thread that drives a client's transfers.
// Only the client's .cpp files include this.

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include <curl/curl.h>

#include "base/pass_key.h"
#include "base/result.h"
#include "src/runtime/waker.h"
#include "src/service/net/http_client.h"

namespace kivora::net::detail {

class CurlDriver;

class Transfer {
 public:
  static base::Result<std::shared_ptr<Transfer>> create(const ClientProfile& profile, const Request& request);
  explicit Transfer(base::PassKey<Transfer>) {}
  ~Transfer();

  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  CURL* easy() const { return easy_; }

  // The driver's thread reports the end: curl's result, that nothing arrived for longer than
  // the read time-out, or that the client let it go.
  void finished(CURLcode code);
  void read_timed_out();
  void dropped();
  // The driver could not go on: curl's multi interface failed for the reason given.
  void driver_failed(std::string cause);
  bool ended();
  // When the transfer times out unless more of the response arrives; none without a limit,
  // and none while it is paused for its reader.
  std::optional<std::chrono::steady_clock::time_point> read_deadline();

  // Waits for the head of the final response, or for the failure that ended the transfer.
  static rt::Async<base::Result<ResponseHead>> head(std::shared_ptr<Transfer> transfer);
  // Waits for the end of the transfer and takes the body.
  static rt::Async<base::Result<std::string>> body(std::shared_ptr<CurlDriver> driver,
                                                   std::shared_ptr<Transfer> transfer);
  // Waits for body bytes and takes those that have arrived; empty once the body has ended.
  static rt::Async<base::Result<std::string>> read_some(std::shared_ptr<CurlDriver> driver,
                                                        std::shared_ptr<Transfer> transfer);
  // Until the reader has asked for the whole body, the transfer holds at most about this many
  // bytes of it: curl is paused while they wait, and resumed once they are taken.
  static constexpr std::size_t kStreamBuffer = 256 * 1024;
  // A reader of pieces is woken once this much has arrived (or the transfer has ended), so
  // that a fast transfer costs it few wake-ups.
  static constexpr std::size_t kWakeReader = 64 * 1024;

 private:
  static size_t on_header(char* data, size_t size, size_t count, void* self);
  static size_t on_body(char* data, size_t size, size_t count, void* self);
  void header_line(std::string_view line);
  void head_done(ResponseHead head);
  base::Error failure() const;
  // With the lock held: the reader has taken bytes; a paused transfer may go on.
  bool unpause();

  CURL* easy_ = nullptr;
  curl_slist* header_list_ = nullptr;
  char error_buffer_[CURL_ERROR_SIZE] = {};
  std::size_t max_body_bytes_ = 0;
  std::optional<std::chrono::milliseconds> read_timeout_;

  std::mutex mutex_;
  rt::WaiterQueue waiters_;
  ResponseHead incoming_;  // the response whose header fields are arriving
  bool head_ready_ = false;
  ResponseHead head_;
  std::string body_;          // arrived and not yet taken
  std::size_t received_ = 0;  // body bytes arrived in all, held to max_body_bytes_
  bool whole_body_ = false;   // the reader waits for the whole body: no pause
  bool paused_ = false;
  bool too_large_ = false;
  bool read_timed_out_ = false;
  std::chrono::steady_clock::time_point last_progress_ = std::chrono::steady_clock::now();
  enum class End { Running, Finished, Dropped, DriverFailed };
  End end_ = End::Running;
  CURLcode code_ = CURLE_OK;
  std::string driver_failure_;
};

// One curl multi handle, its pool of connections and the thread that drives it.
// Runs the transfers of every client on one thread, which sleeps while nothing runs. The
// clients share it, and with it their connections; it ends with the last client that holds it.
class CurlDriver {
 public:
  static base::Result<std::shared_ptr<CurlDriver>> shared();
  explicit CurlDriver(base::PassKey<CurlDriver>) {}
  ~CurlDriver();

  void add(std::shared_ptr<Transfer> transfer);
  // Ends a transfer that has not ended yet.
  void cancel(std::shared_ptr<Transfer> transfer);
  // Lets a transfer that was paused for its reader go on.
  void resume(std::shared_ptr<Transfer> transfer);

 private:
  static base::Result<std::shared_ptr<CurlDriver>> start();
  void run();
  // Ends the thread when curl's multi interface fails: every transfer, running or still to
  // come, fails with the cause.
  void stop_broken(CURLMcode code);
  // Ends the transfers whose read time-out has passed; gives how long the driver may wait
  // before the next one could pass, in milliseconds (without limit when nothing runs).
  int end_read_time_outs();

  CURLM* multi_ = nullptr;
  std::mutex mutex_;
  bool stopping_ = false;
  // Why curl's multi interface failed, after which the driver's thread has ended and every
  // transfer fails with it.
  std::optional<std::string> broken_;
  std::vector<std::shared_ptr<Transfer>> adding_;
  std::vector<std::shared_ptr<Transfer>> cancelling_;
  std::vector<std::shared_ptr<Transfer>> resuming_;
  std::unordered_map<CURL*, std::shared_ptr<Transfer>> running_;  // the driver's thread only
  std::thread thread_;
};

}  // namespace kivora::net::detail
