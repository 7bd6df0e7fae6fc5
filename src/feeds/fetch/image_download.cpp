#include "src/feeds/fetch/image_download.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "host/shell/atomic_file.h"
#include "src/core/paths/paths.h"
#include "src/feeds/fetch/image_signature.h"
#include "src/feeds/image_names/image_file_name.h"
#include "src/runtime/blocking.h"
#include "src/runtime/clock.h"
#include "src/service/net/errors.h"
#include "src/service/net/fetch.h"

namespace kivora::net {

namespace {

constexpr uint32_t kImageAttempts = 4;
// Pieces are gathered to about this size before they go to disk, so that a fast transfer
// costs few trips to the blocking pool.
constexpr std::size_t kWriteBatch = 128 * 1024;

// The temporary file of an accepted body. It goes with its last holder unless committed, so
// that a failed or dropped download leaves nothing behind.
class PendingImage {
 public:
  explicit PendingImage(host::shell::AtomicFileWriter writer) : writer_(std::move(writer)) {}
  ~PendingImage() {
    if (!committed_) writer_.discard();
  }
  PendingImage(const PendingImage&) = delete;
  PendingImage& operator=(const PendingImage&) = delete;

  base::Result<void> write(std::string_view bytes) { return writer_.write(bytes); }
  base::Result<void> commit() {
    // Not flushed: an image that a crash cuts short fails to decode, is forgotten and is
    // downloaded again, which is cheaper than a wait for the disk per image.
    TRY(writer_.commit(host::shell::Durability::unflushed));
    committed_ = true;
    return {};
  }

 private:
  host::shell::AtomicFileWriter writer_;
  bool committed_ = false;
};

// One download across its attempts.
struct Download {
  std::filesystem::path target;
  // The body of the attempt that succeeded, not yet in place.
  std::shared_ptr<PendingImage> accepted;
  // A failed step on disk, which no repeat of the request would cure.
  std::optional<base::Error> disk_error;
};

// The blocking pool's failure or the job's result.
template <class T>
base::Result<T> flatten(base::Result<base::Result<T>> outcome) {
  if (!outcome.ok()) return std::move(outcome).error();
  return std::move(outcome).take();
}

// The jobs for the blocking pool own what they use. They are made here and awaited as named
// values: g++ 12 can destroy a temporary argument of a co_await twice.

// Adds the bytes to the temporary file, which it creates when there is none yet.
auto write_job(std::filesystem::path target, std::shared_ptr<PendingImage> file, std::string bytes) {
  return [target = std::move(target), file = std::move(file),
          bytes = std::move(bytes)]() mutable -> base::Result<std::shared_ptr<PendingImage>> {
    if (!file) {
      auto writer = TRY(host::shell::AtomicFileWriter::create(target));
      file = std::make_shared<PendingImage>(std::move(writer));
    }
    TRY(file->write(bytes));
    return std::move(file);
  };
}

auto commit_job(std::shared_ptr<PendingImage> file) {
  return [file = std::move(file)] { return file->commit(); };
}

// Reads one attempt's body: its first bytes decide whether it is an image; an image goes to
// a temporary file as it arrives, anything else is only counted.
rt::Async<base::Result<void>> receive_image(Response& response, std::shared_ptr<Download> download) {
  std::string held;  // arrived and not yet on disk
  uint64_t length = 0;
  bool decided = false;
  bool refused = false;
  std::shared_ptr<PendingImage> file;
  for (;;) {
    auto piece = co_await response.read_some();
    if (!piece.ok()) co_return std::move(piece).error();
    const bool end = piece->empty();
    length += piece->size();
    if (!refused) {
      if (held.empty()) {
        held = std::move(*piece);
      } else {
        held += *piece;
      }
    }
    if (!decided && (end || held.size() >= kImageSniffBytes)) {
      decided = true;
      refused = !is_image_body(held);
      if (refused) held = std::string();
    }
    if (decided && !refused && !held.empty() && (end || held.size() >= kWriteBatch)) {
      auto job = write_job(download->target, std::move(file), std::move(held));
      auto written = flatten(co_await rt::spawn_blocking(std::move(job)));
      held = std::string();
      if (!written.ok()) {
        download->disk_error = std::move(written).error();
        co_return permanent_error("cache write failed");
      }
      file = std::move(written).take();
    }
    if (end) break;
  }
  if (refused) co_return permanent_error(fmt::format("not an image ({} bytes)", length));
  download->accepted = std::move(file);
  co_return base::Result<void>();
}

rt::Async<base::Result<void>> fetch_and_store(std::filesystem::path target, NetClients net, std::string absolute_url,
                                              FetchPriority priority, std::chrono::milliseconds deadline) {
  auto download = std::make_shared<Download>();
  download->target = std::move(target);
  FetchSpec spec;
  spec.client = net.download_client;
  spec.url = std::move(absolute_url);
  spec.attempts = kImageAttempts;
  spec.priority = priority;
  spec.deadline = deadline;
  BodyReader read = [download](Response& response) { return receive_image(response, download); };
  auto fetched = co_await fetch_streaming_with_retry(std::move(net), std::move(spec), std::move(read));
  if (download->disk_error) co_return std::move(*download->disk_error);
  if (!fetched.ok()) co_return std::move(fetched).error();

  // The permit has gone back; the move into place waits for the disk on the blocking pool.
  auto job = commit_job(std::move(download->accepted));
  co_return flatten(co_await rt::spawn_blocking(std::move(job)));
}

uint64_t whole_ms_since(rt::Instant start) {
  const rt::Instant end = rt::now();
  if (end <= start) return 0;
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(end - start).count());
}

}  // namespace

rt::Async<ImageDownload> download_image_into(std::filesystem::path cache_dir, NetClients net, std::string url,
                                             std::string absolute_url, FetchPriority priority, ImageTag tag,
                                             std::chrono::milliseconds deadline) {
  std::string name = app::image_file_name(url);
  const rt::Instant start = rt::now();
  auto stored = co_await fetch_and_store(cache_dir / name, std::move(net), std::move(absolute_url), priority, deadline);
  // Stamped once the file is in place.
  base::Result<CachedFile> file = stored.ok()
                                      ? base::Result<CachedFile>(CachedFile{std::move(name), json::UtcTime::now()})
                                      : base::Result<CachedFile>(std::move(stored).error());
  co_return ImageDownload{std::move(url), std::move(file), whole_ms_since(start), tag};
}

rt::Async<ImageDownload> download_image(NetClients net, std::string url, std::string absolute_url,
                                        FetchPriority priority, ImageTag tag, std::chrono::milliseconds deadline) {
  return download_image_into(paths::cache_dir(), std::move(net), std::move(url), std::move(absolute_url), priority, tag,
                             deadline);
}

}  // namespace kivora::net
