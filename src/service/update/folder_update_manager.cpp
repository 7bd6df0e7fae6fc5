#include "src/service/update/folder_update_manager.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

#include "base/ascii.h"
#include "src/core/config/site_url.h"
#include "lib/json/json.h"
#include "src/service/net/net_clients.h"
#include "src/service/net/redact_url.h"
#include "src/service/net/status_text.h"
#include "src/service/update/package.h"
#include "src/service/update/start_program.h"

namespace kivora::update {

namespace fs = std::filesystem;

namespace {

// Packages may be larger than images.
constexpr size_t kLargestPackage = 512 * net::kMiB;

// The whole body. With a progress sender, the share received so far goes to it as the body
// arrives, when the answer states its length. The sender outlives the call (block_on).
rt::Async<base::Result<std::string>> get(std::shared_ptr<net::HttpClient> client, std::string url,
                                         const ProgressSender* progress) {
  const std::string context = "GET " + net::redact_url(url);
  net::Request request;
  request.url = std::move(url);
  auto sent = co_await client->send(std::move(request));
  if (!sent.ok()) co_return std::move(sent).error().context(context);
  if (sent->status() < 200 || sent->status() > 299) {
    co_return base::Error("HTTP " + net::status_text(sent->status())).context(context);
  }
  uint64_t length = 0;
  if (auto stated = sent->head().headers.get("content-length")) {
    std::from_chars(stated->data(), stated->data() + stated->size(), length);
  }
  std::string body;
  while (true) {
    auto piece = co_await sent->read_some();
    if (!piece.ok()) co_return std::move(piece).error().context(context);
    if (piece->empty()) co_return body;
    body += *piece;
    if (progress && length > 0) progress->send(static_cast<uint32_t>(std::min<uint64_t>(body.size() * 100 / length, 100)));
  }
}

base::Result<void> check_address(std::string_view what, const std::string& url) {
  if (config::is_allowed_site_url(url)) return {};
  return base::Error(fmt::format("{} {}: not https, nor http on the loopback", what, net::redact_url(url)));
}

// The newest entry of the feed; none for an empty feed.
base::Result<std::optional<UpdateDescription>> newest_in_feed(std::string_view body) {
  auto feed = TRY_CONTEXT(json::json_parse_value(body), "update feed");
  const json::JsonValue* versions = feed.find("versions");
  if (versions == nullptr || !versions->is_array()) return base::Error("update feed: no list of versions");
  std::optional<UpdateDescription> newest;
  std::optional<Version> newest_version;
  for (const json::JsonValue& entry : versions->as_array()) {
    const json::JsonValue* version = entry.find("version");
    const json::JsonValue* url = entry.find("url");
    const json::JsonValue* sha256 = entry.find("sha256");
    if (version == nullptr || !version->is_string() || url == nullptr || !url->is_string() || sha256 == nullptr ||
        !sha256->is_string()) {
      return base::Error("update feed: an entry lacks its version, url or sha256");
    }
    std::optional<Version> parsed = parse_version(version->as_string());
    if (!parsed) return base::Error(fmt::format("update feed: {} is not a version", version->as_string()));
    if (!newest_version || *parsed > *newest_version) {
      newest_version = parsed;
      newest = UpdateDescription{version->as_string(), url->as_string(), sha256->as_string()};
    }
  }
  return newest;
}

}  // namespace

FolderUpdateManager::FolderUpdateManager(Installation installation, std::string feed_url, rt::Handle runtime,
                                         std::shared_ptr<net::HttpClient> client)
    : installation_(std::move(installation)),
      feed_url_(std::move(feed_url)),
      runtime_(std::move(runtime)),
      client_(std::move(client)) {}

base::Result<std::string> FolderUpdateManager::fetch(const std::string& url, const ProgressSender* progress) {
  auto fetched = runtime_.block_on(get(client_, url, progress));
  if (!fetched.ok()) return std::move(fetched).error();
  return std::move(fetched).take();
}

base::Result<std::optional<UpdateDescription>> FolderUpdateManager::check_for_updates() {
  const std::string feed = feed_url_ + "releases.json";
  TRY(check_address("update feed", feed));
  std::optional<UpdateDescription> newest = TRY(newest_in_feed(TRY(fetch(feed))));
  if (!newest || *parse_version(newest->version) <= *parse_version(installation_.version)) return std::nullopt;
  return newest;
}

base::Result<void> FolderUpdateManager::download_updates(const UpdateDescription& update, ProgressSender progress) {
  TRY(check_address("package", update.package_url));
  progress.send(0);
  const std::string package = TRY(fetch(update.package_url, &progress));
  progress.send(100);
  std::string expected = update.sha256;
  for (char& c : expected) c = base::ascii_lower(c);
  const std::string actual = sha256_hex(package);
  if (actual != expected) {
    return base::Error(fmt::format("package {}: its SHA-256 {} is not the feed's {}", update.version, actual, expected));
  }
  return stage(update, package);
}

base::Result<void> FolderUpdateManager::stage(const UpdateDescription& update, std::string_view package) {
  std::error_code error;
  fs::create_directories(installation_.updates_dir(), error);
  if (error) return base::Error(fmt::format("create {}: {}", installation_.updates_dir().string(), error.message()));
  const fs::path partial = installation_.updates_dir() / ("." + update.version + ".partial");
  const fs::path staged = installation_.staged_dir(update.version);
  fs::remove_all(partial, error);
  TRY(unpack_package(package, partial));
  if (!fs::is_regular_file(partial / kProgramName)) {
    fs::remove_all(partial, error);
    return base::Error(fmt::format("package {}: no program \"{}\" in it", update.version, kProgramName));
  }
  fs::remove_all(staged, error);
  fs::rename(partial, staged, error);
  if (error) return base::Error(fmt::format("rename to {}: {}", staged.string(), error.message()));
  return {};
}

base::Result<void> FolderUpdateManager::apply_updates_on_exit(const UpdateDescription& update, bool, bool restart,
                                                              std::vector<std::string> arguments) {
  if (!fs::is_regular_file(installation_.staged_dir(update.version) / kProgramName)) {
    return base::Error(fmt::format("update {} is not downloaded", update.version));
  }
  std::vector<std::string> helper = {"--kivora-apply-update", std::to_string(getpid()), update.version,
                                     restart ? "--restart" : "--no-restart", "--"};
  helper.insert(helper.end(), arguments.begin(), arguments.end());
  return start_program(installation_.program(), helper);
}

std::optional<UpdateDescription> FolderUpdateManager::pending_restart() {
  std::optional<UpdateDescription> pending;
  std::optional<Version> newest = parse_version(installation_.version);
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(installation_.updates_dir(), error)) {
    const std::string name = entry.path().filename().string();
    std::optional<Version> version = parse_version(name);
    if (!version || !newest || *version <= *newest || !fs::is_regular_file(entry.path() / kProgramName)) continue;
    newest = version;
    pending = UpdateDescription{name, "", ""};
  }
  return pending;
}

base::Result<std::unique_ptr<UpdateManager>> create_update_manager(std::string_view feed_url,
                                                                   const fs::path& executable, rt::Handle runtime) {
  Installation installation = TRY(find_installation(executable));
  net::ClientProfile profile = net::download_client_profile();
  profile.max_body_bytes = kLargestPackage;
  auto client = TRY(net::HttpClient::create(profile));
  return std::unique_ptr<UpdateManager>(std::make_unique<FolderUpdateManager>(
      std::move(installation), std::string(feed_url), std::move(runtime), std::move(client)));
}

}  // namespace kivora::update
