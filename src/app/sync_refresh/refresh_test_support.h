#pragma once

// What every refresh test stands on: a cache folder of its own, the run time, the HTTP
// clients, the configuration and the shared state, and a refresh run to its end.

#include <atomic>
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "base/locked.h"
#include "base/testing/temp_dir.h"
#include "src/app/sync_refresh/sync_refresh.h"
#include "src/runtime/runtime.h"

namespace kivora::sync::testing {

class RefreshTest : public ::testing::Test {
 protected:
  RefreshTest() {
    place_.cache_dir = root_ / "cache";
    place_.save_lock = std::make_shared<store::SaveLock>(root_ / "state.json");
    config_.language = Language::English;
  }
  // Before the test's servers go: a job that a stalled server holds must be stopped first.
  void TearDown() override { runtime_->shutdown(); }

  // The next refresh of the generation counter, counting its progress reports.
  app::RefreshRequest request() {
    const uint64_t id = generation_->fetch_add(1) + 1;
    return app::RefreshRequest{config_, net_, state_, generation_, [this](bool) { ++progress_; }, id};
  }

  app::RefreshSummary refresh() { return runtime_->handle().block_on(sync_refresh(request(), place_)).take(); }

  State state() { return state_->copy(); }

  std::unique_ptr<rt::Runtime> runtime_ = rt::Runtime::create().take();
  net::NetClients net_ = net::make_net_clients(6, nullptr).take();
  base::testing::TempDir root_;
  SyncPlace place_;
  Config config_;
  std::shared_ptr<base::Locked<State>> state_ = std::make_shared<base::Locked<State>>();
  std::shared_ptr<std::atomic<uint64_t>> generation_ = std::make_shared<std::atomic<uint64_t>>(0);
  std::atomic<int> progress_{0};
};

}  // namespace kivora::sync::testing
