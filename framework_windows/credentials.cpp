/*
 * Stores, looks up and deletes one secret per URL through the Secret Service. Each function packs
 * its arguments into a closure and hands it to run_in_background, so the store is called on a
 * background thread and the caller gets a task. All of them name the secret through target_of.
 */
#include "framework_windows/credentials.h"

#include <fmt/format.h>

#include "framework/scheduler/future.h"
#include "host/shell/secret_service.h"

namespace brix_windows {

namespace {

// The key under which a secret is stored. Changing its form would leave secrets already stored out
// of reach.
std::string target_of(std::string_view url) { return fmt::format("vesk:url={}", url); }

// Runs the work once, on the pool thread that polls it.
template <class F>
auto run_in_background(const brix::BackgroundExecutor& executor, F work) {
  using Output = decltype(work());
  // The closure is ready at its first poll, so the waker goes unused and the pool thread is held
  // for as long as the work takes.
  return executor.spawn(
      brix::poll_fn([work = std::move(work)](const brix::Waker&) mutable { return brix::Poll<Output>(work()); }));
}

}  // namespace

brix::Task<base::Result<void>> write_credentials(const brix::BackgroundExecutor& executor, std::string url,
                                                 std::string username, std::vector<uint8_t> password) {
  // Refused before a task is spawned; a password of exactly the limit still passes.
  if (password.size() > kMostCredentialBytes) {
    return brix::Task<base::Result<void>>::ready(
        base::Error(fmt::format("credential for {} is {} bytes, which exceeds the credential store's limit of {} bytes",
                                url, password.size(), kMostCredentialBytes)));
  }
  return run_in_background(
      executor,
      [url = std::move(url), username = std::move(username),
       secret = std::string(password.begin(), password.end())]() -> base::Result<void> {
        base::Result<void> stored = host::shell::store_secret(target_of(url), username, secret);
        if (!stored.ok())
          return base::Error("Failed to write credentials to the Secret Service: " + stored.error().to_string());
        return {};
      });
}

brix::Task<base::Result<std::optional<std::pair<std::string, std::vector<uint8_t>>>>> read_credentials(
    const brix::BackgroundExecutor& executor, std::string url) {
  using Found = std::optional<std::pair<std::string, std::vector<uint8_t>>>;
  return run_in_background(executor, [url = std::move(url)]() -> base::Result<Found> {
    // A failed lookup returns its error here, while a secret that is not stored is a success
    // holding an empty optional.
    std::optional<host::shell::StoredSecret> stored = TRY(host::shell::lookup_secret(target_of(url)));
    if (!stored) return Found();
    return Found(std::in_place, std::move(stored->user),
                 std::vector<uint8_t>(stored->secret.begin(), stored->secret.end()));
  });
}

brix::Task<base::Result<void>> delete_credentials(const brix::BackgroundExecutor& executor, std::string url) {
  return run_in_background(executor, [url = std::move(url)] { return host::shell::delete_secret(target_of(url)); });
}

}  // namespace brix_windows
