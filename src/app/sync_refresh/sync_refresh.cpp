#include "src/app/sync_refresh/sync_refresh.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/fx_hash.h"
#include "base/log.h"
#include "base/overloaded.h"
#include "src/app/sync_refresh/cache_sweep.h"
#include "src/app/sync_refresh/feed_jobs.h"
#include "src/app/sync_refresh/image_plan.h"
#include "src/app/sync_refresh/log_target.h"
#include "src/core/feed/newest_items.h"
#include "src/core/i18n/language.h"
#include "src/feeds/fetch/image_download.h"
#include "src/runtime/blocking.h"
#include "src/runtime/cancelled.h"
#include "src/runtime/clock.h"
#include "src/runtime/task_set.h"
#include "src/service/account/custom_requests.h"
#include "src/service/net/errors.h"
#include "src/service/net/redact_url.h"

namespace kivora::sync {

namespace {

using JobResult = std::variant<FeedDone, net::ImageDownload>;

// More than this since the start or the last snapshot, and a change is saved on its way.
constexpr auto kSnapshotEvery = std::chrono::seconds(2);
// File times come from a coarse clock that may lag the precise one by a tick.
constexpr auto kFileClockSlack = std::chrono::milliseconds(50);

struct Counts {
  uint64_t feeds_ok = 0;
  uint64_t feeds_total = 0;
  uint64_t images = 0;
  uint64_t images_failed = 0;
  uint64_t wallpapers = 0;
  uint32_t fast = 0;
  uint32_t medium = 0;
  uint32_t slow = 0;
};

uint32_t add_saturating(uint32_t a, uint32_t b) {
  return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{a} + b, std::numeric_limits<uint32_t>::max()));
}

class Refresh {
 public:
  Refresh(app::RefreshRequest request, SyncPlace place) : request_(std::move(request)), place_(std::move(place)) {}

  rt::Async<app::RefreshSummary> run() {
    const auto keep_since = std::filesystem::file_time_type::clock::now() - kFileClockSlack;
    last_snapshot_ = rt::now();
    co_await read_custom_subscriptions();
    {
      auto state = request_.state->lock();
      start_feeds(plan_feed_jobs(request_.config, *state));
      std::vector<net::ImageJob> images;
      for (const auto& [key, channel] : state->channels) {
        plan_channel_images(key, channel.feed, *state, place_.cache_dir, images);
      }
      plan_bundle_images(*state, place_.cache_dir, images);
      start_images(std::move(images));
    }
    while (auto next = co_await jobs_.next()) {
      if (!current()) co_return summary();
      // The run time is stopping: what was merged stays, and the refresh neither failed nor
      // ended, so its outcome is not recorded.
      if (stopped(*next)) co_return summary();
      if (!next->ok()) {
        LOG_WARN(kLogTarget, "refresh job: {}", next->error().to_string());
        continue;
      }
      if (auto* feed = std::get_if<FeedDone>(&**next)) {
        co_await take_feed(std::move(*feed));
      } else {
        take_image(std::move(std::get<net::ImageDownload>(**next)));
      }
    }
    co_await finish(keep_since);
    co_return summary();
  }

 private:
  bool current() const { return request_.generation->load() == request_.id; }

  // A job the run time cancelled, or one whose own work it cancelled.
  static bool stopped(const base::Result<JobResult>& result) {
    if (!result.ok()) return cancelled(result.error());
    return std::visit(
        base::Overloaded{
            [](const FeedDone& feed) { return !feed.outcome.ok() && cancelled(feed.outcome.error()); },
            [](const net::ImageDownload& image) { return !image.file.ok() && cancelled(image.file.error()); },
        },
        *result);
  }
  static bool cancelled(const base::Error& error) { return error.kind<rt::Cancelled>() != nullptr; }

  void report_progress(bool check) const {
    if (request_.progress) request_.progress(check);
  }

  app::RefreshSummary summary() const {
    return {counts_.feeds_ok, counts_.feeds_total, counts_.images, counts_.wallpapers};
  }

  rt::Async<void> read_custom_subscriptions() {
    if (!place_.account || !place_.account->is_signed_in()) co_return;
    auto read = co_await account::load_custom_subscriptions(place_.account,
                                                            std::string(i18n::language_code(request_.config.language)));
    if (!read.ok()) {
      LOG_WARN(kLogTarget, "custom subscriptions: {}", read.error().to_string());
      co_return;
    }
    if (!*read) co_return;
    auto state = request_.state->lock();
    if (state->custom_subscriptions != (*read)->subscriptions) {
      state->custom_subscriptions = std::move((*read)->subscriptions);
    }
  }

  void start_feeds(std::vector<FeedJob> feeds) {
    for (FeedJob& job : feeds) {
      if (!started_feeds_.insert(job.key).second) continue;
      ++counts_.feeds_total;
      jobs_.spawn(as_job(run_feed_job(request_.net, std::move(job))));
    }
  }

  // In the order they would download, so that the bound keeps the newest of the batch.
  void start_images(std::vector<net::ImageJob> images) {
    std::stable_sort(images.begin(), images.end(),
                     [](const net::ImageJob& a, const net::ImageJob& b) { return a.priority < b.priority; });
    for (net::ImageJob& image : images) {
      asked_images_.insert(image.url);
      if (started_images_.contains(image.url) || place_.failed_images->holds(image.url, image.source)) continue;
      if (started_images_.size() >= place_.limits.images) {
        held_back_images_.insert(std::move(image.url));
        continue;
      }
      started_images_.emplace(image.url, image.source);
      std::string absolute = absolute_image_url(image.url, request_.config.site_url);
      jobs_.spawn(
          as_job(net::download_image_into(place_.cache_dir, request_.net, std::move(image.url), std::move(absolute),
                                          image.priority, image.tag, place_.limits.image_deadline)));
    }
  }

  template <class T>
  static rt::Async<JobResult> as_job(rt::Async<T> job) {
    co_return JobResult(co_await std::move(job));
  }

  rt::Async<void> take_feed(FeedDone done) {
    FeedJob& job = done.job;
    if (!done.outcome.ok()) {
      const base::Error& error = done.outcome.error();
      const char* why = error.kind<net::Locked>() ? " (members only)" : error.kind<net::NotFound>() ? " (removed)" : "";
      LOG_WARN(kLogTarget, "feed {}{}: {}", net::redact_url(job.url), why, error.to_string());
      co_return;
    }
    ++counts_.feeds_ok;
    if (done.items_listed) {
      LOG_WARN(kLogTarget, "feed {}: kept the newest {} of its {} items", net::redact_url(job.url), kItemsPerFeed,
               *done.items_listed);
    }
    std::vector<FeedJob> feeds;
    std::vector<net::ImageJob> images;
    bool changed = false;
    {
      auto state = request_.state->lock();
      if (auto* fetched = std::get_if<net::Fetched<FeedPayload>>(&*done.outcome)) {
        merge(job, std::move(*fetched), *state);
        changed = true;
      }
      switch (job.kind) {
        case SourceKind::bundle:
          if (changed) {
            feeds = bundle_channel_jobs(request_.config, *state);
            plan_bundle_images(*state, place_.cache_dir, images);
          }
          break;
        case SourceKind::imported_bundle:
          feeds = imported_bundle_channel_jobs(request_.config, *state, job.key);
          if (changed) plan_bundle_images(*state, place_.cache_dir, images);
          break;
        case SourceKind::service_channel:
        case SourceKind::imported_channel:
          if (auto stored = state->channels.find(job.key); changed && stored != state->channels.end()) {
            plan_channel_images(job.key, stored->second.feed, *state, place_.cache_dir, images);
          }
          break;
      }
    }
    start_feeds(std::move(feeds));
    start_images(std::move(images));
    if (changed) {
      report_progress(false);
      co_await snapshot_when_due();
    }
  }

  static void merge(const FeedJob& job, net::Fetched<FeedPayload> fetched, State& state) {
    switch (job.kind) {
      case SourceKind::bundle:
        state.thumb = std::move(std::get<ThumbFeedWireIn>(fetched.payload));
        state.thumb_url = job.url;
        break;
      case SourceKind::service_channel:
      case SourceKind::imported_channel:
        state.channels[job.key] = CachedChannel{job.url, std::move(std::get<ChannelFeed>(fetched.payload))};
        break;
      case SourceKind::imported_bundle: {
        FeedBundle& bundle = std::get<FeedBundle>(fetched.payload);
        state.external_thumbs[job.key] =
            CachedExternalThumb{job.url, std::move(bundle.title), std::move(bundle.description),
                                std::move(bundle.favicon), std::move(bundle.feed)};
        break;
      }
    }
    if (fetched.entity_tag) {
      state.etags[job.url] = std::move(*fetched.entity_tag);
    } else {
      state.etags.erase(job.url);
    }
  }

  void take_image(net::ImageDownload download) {
    if (!download.file.ok()) {
      ++counts_.images_failed;
      if (download.file.error().kind<net::Permanent>()) {
        place_.failed_images->remember(download.url, started_images_.at(download.url));
      }
      LOG_WARN(kLogTarget, "image {}: {}", net::redact_url(download.url), download.file.error().to_string());
      return;
    }
    ++counts_.images;
    const bool wallpaper = download.tag == net::ImageTag::Wallpaper;
    if (wallpaper) ++counts_.wallpapers;
    if (download.elapsed_ms < 500) {
      ++counts_.fast;
    } else if (download.elapsed_ms < 2000) {
      ++counts_.medium;
    } else {
      ++counts_.slow;
    }
    request_.state->lock()->files[download.url] = std::move(*download.file);
    report_progress(wallpaper);
  }

  rt::Async<void> snapshot_when_due() {
    const rt::Instant now = rt::now();
    if (now - last_snapshot_ <= kSnapshotEvery) co_return;
    last_snapshot_ = now;
    StateSnapshot snapshot = store::serialize_state(*request_.state->lock());
    auto save = [lock = place_.save_lock, snapshot = std::move(snapshot)]() mutable {
      lock->save(std::move(snapshot));
    };
    // A panic is reported where it happened; a cancelled save leaves it to the next one.
    static_cast<void>(co_await rt::spawn_blocking(std::move(save)));
  }

  rt::Async<void> finish(std::filesystem::file_time_type keep_since) {
    size_t forgotten = 0;
    base::FxHashSet<std::string> in_use;
    StateSnapshot snapshot;
    {
      auto state = request_.state->lock();
      state->last_refresh = RefreshResult{json::UtcTime::now(), counts_.feeds_ok, counts_.feeds_total};
      if (request_.config.send_telemetry) {
        TelemetryState& telemetry = state->telemetry;
        if (counts_.feeds_ok >= 1) {
          telemetry.sync_ok = add_saturating(telemetry.sync_ok, 1);
        } else if (counts_.feeds_total >= 1) {
          telemetry.sync_fail = add_saturating(telemetry.sync_fail, 1);
        }
        telemetry.dl_fast = add_saturating(telemetry.dl_fast, counts_.fast);
        telemetry.dl_medium = add_saturating(telemetry.dl_medium, counts_.medium);
        telemetry.dl_slow = add_saturating(telemetry.dl_slow, counts_.slow);
      }
      forgotten = forget_unused_files(*state);
      place_.failed_images->keep_only(asked_images_);
      in_use = files_in_use(*state);
      snapshot = store::serialize_state(*state);
    }
    // Named before the await: g++ 12 frees a temporary of an awaited expression twice.
    auto sweep = [snapshot = std::move(snapshot), in_use = std::move(in_use),
                  cache = CacheFolder{place_.cache_dir, place_.save_lock},
                  keep_since]() mutable { sweep_cache_and_save(std::move(snapshot), in_use, cache, keep_since); };
    static_cast<void>(co_await rt::spawn_blocking(std::move(sweep)));  // as the snapshot above
    if (!held_back_images_.empty()) {
      LOG_WARN(kLogTarget, "refresh: {} images wait for the next refresh (at most {} downloads per refresh)",
               held_back_images_.size(), place_.limits.images);
    }
    LOG_INFO(kLogTarget, "refresh: {}/{} feeds, {} images ({} failed), {} new wallpapers, {} unused images forgotten",
             counts_.feeds_ok, counts_.feeds_total, counts_.images, counts_.images_failed, counts_.wallpapers,
             forgotten);
  }

  app::RefreshRequest request_;
  SyncPlace place_;
  rt::TaskSet<JobResult> jobs_;
  base::FxHashSet<std::string> started_feeds_;
  // With the mark of what listed each (ImageJob::source).
  base::FxHashMap<std::string, uint64_t> started_images_;
  // Every image address this refresh planned, downloaded or not.
  base::FxHashSet<std::string> asked_images_;
  // Left for the next refresh by the bound on downloads.
  base::FxHashSet<std::string> held_back_images_;
  Counts counts_;
  rt::Instant last_snapshot_;
};

}  // namespace

rt::Async<app::RefreshSummary> sync_refresh(app::RefreshRequest request, SyncPlace place) {
  Refresh refresh(std::move(request), std::move(place));
  co_return co_await refresh.run();
}

app::FeedRefresh make_feed_refresh(SyncPlace place) {
  return [place = std::move(place)](app::RefreshRequest request) { return sync_refresh(std::move(request), place); };
}

}  // namespace kivora::sync
