#include "src/service/net/http_client.h"

#include "src/service/net/curl_transfer.h"

namespace kivora::net {

namespace {

// Ends the transfer when the task that waits for its head is aborted or fails.
class CancelUnlessKept {
 public:
  CancelUnlessKept(std::shared_ptr<detail::CurlDriver> driver, std::shared_ptr<detail::Transfer> transfer)
      : driver_(std::move(driver)), transfer_(std::move(transfer)) {}
  ~CancelUnlessKept() {
    if (transfer_ && !transfer_->ended()) driver_->cancel(transfer_);
  }
  void keep() { transfer_ = nullptr; }

 private:
  std::shared_ptr<detail::CurlDriver> driver_;
  std::shared_ptr<detail::Transfer> transfer_;
};

}  // namespace

Response::Response(std::shared_ptr<detail::CurlDriver> driver, std::shared_ptr<detail::Transfer> transfer,
                   ResponseHead head)
    : driver_(std::move(driver)), transfer_(std::move(transfer)), head_(std::move(head)) {}

Response::Response(Response&&) noexcept = default;

Response::~Response() {
  if (transfer_ && !transfer_->ended()) driver_->cancel(transfer_);
}

rt::Async<base::Result<std::string>> Response::body() { return detail::Transfer::body(driver_, transfer_); }

rt::Async<base::Result<std::string>> Response::read_some() { return detail::Transfer::read_some(driver_, transfer_); }

HttpClient::HttpClient(base::PassKey<HttpClient>, ClientProfile profile, std::shared_ptr<detail::CurlDriver> driver)
    : profile_(std::move(profile)), driver_(std::move(driver)) {}

HttpClient::~HttpClient() = default;

base::Result<std::shared_ptr<HttpClient>> HttpClient::create(ClientProfile profile) {
  auto driver = TRY(detail::CurlDriver::shared());
  return std::make_shared<HttpClient>(base::PassKey<HttpClient>(), std::move(profile), std::move(driver));
}

rt::Async<base::Result<Response>> HttpClient::send(Request request) {
  std::shared_ptr<detail::CurlDriver> driver = driver_;
  auto transfer = CO_TRY(detail::Transfer::create(profile_, request));
  driver->add(transfer);
  CancelUnlessKept guard(driver, transfer);
  auto head = co_await detail::Transfer::head(transfer);
  if (!head.ok()) co_return std::move(head).error();
  guard.keep();
  co_return Response(std::move(driver), std::move(transfer), std::move(head).take());
}

}  // namespace kivora::net
