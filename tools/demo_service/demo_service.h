#pragma once

// The demo service: the service's API (device sign-in, account, custom subscriptions,
// telemetry, the update feed), its bundle and channels, feeds to add by address and
// generated pictures, on a loopback port. Tests start it in their own process; the program
// kivora_demo_service runs it for the README's run command.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/pass_key.h"
#include "base/result.h"
#include "src/core/service_records/account_status.h"
#include "src/core/service_records/custom_subscription.h"
#include "tools/demo_service/demo_options.h"
#include "tools/demo_service/members.h"
#include "tools/demo_service/recorder.h"
#include "tools/demo_service/ustar.h"

namespace httplib {
class Server;
}

namespace kivora::demo {

struct DemoState;

class DemoService {
 public:
  // Binds and starts answering; the options' bind address must be a loopback address.
  static base::Result<std::unique_ptr<DemoService>> start(DemoOptions options = {});
  explicit DemoService(base::PassKey<DemoService>);
  // Stops answering and waits for the server's thread.
  ~DemoService();

  DemoService(const DemoService&) = delete;
  DemoService& operator=(const DemoService&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:{port}": the site, the sign-in origin and the feeds' host in one.
  const std::string& url() const;

  // Every request answered so far, oldest first.
  std::vector<RecordedRequest> requests() const;
  std::vector<RecordedRequest> requests_to(std::string_view path) const;
  void clear_requests();
  // The next `times` requests of the method to the path (without query) get this answer.
  void queue_answer(std::string method, std::string path, CannedAnswer answer, int times = 1);

  // Decides a pending device sign-in as the member would on the verification page.
  bool approve(std::string_view user_code, Member member = {});
  bool deny(std::string_view user_code);
  std::optional<std::string> latest_user_code() const;
  // Ends every session and access token, as a sign-out everywhere would.
  void revoke_sessions();
  // Ends every access token; sessions stay and can obtain new ones.
  void expire_access_tokens();
  void set_access_lifetime(std::chrono::seconds lifetime);

  std::vector<CustomSubscription> subscriptions() const;
  void set_points(PointsSummary points);

  // The bodies of the usage reports that were accepted.
  std::vector<std::string> telemetry_reports() const;

  // Offers a version on the update feed, with a package (ustar) of the files.
  void publish_release(std::string version, const std::vector<PackageFile>& files);
  // Spoils the package of a published version; the feed still advertises the old digest.
  void corrupt_release(std::string_view version);

 private:
  std::unique_ptr<httplib::Server> server_;
  std::unique_ptr<DemoState> state_;
  std::thread thread_;
  int port_ = 0;
};

}  // namespace kivora::demo
