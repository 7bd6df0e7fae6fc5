/*
 * Carries runnables between threads in three deques behind one mutex, with counts of the sender
 * and receiver ends. lock_lanes returns with the lock still held when there is work, and take pops
 * one runnable and unlocks, so choosing and removing happen under a single hold. When the last
 * receiver goes, send hands runnables back; when the last sender goes, empty lanes read as
 * Disconnected.
 */
#include "framework/scheduler/queue.h"

#include <bit>

#include "base/panic.h"

namespace brix {

namespace {

// High, Medium and Low map to 0, 1 and 2. RealtimeAudio would wrap to the largest size_t, so send
// stops on it before indexing.
constexpr size_t lane_index(Priority priority) { return static_cast<size_t>(priority) - 1; }

uint64_t split_mix64(uint64_t& state) {
  uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// True with probability weight / total: one draw below that fraction of 2^64; certainty
// takes no draw.
bool chance(LaneRng& rng, uint64_t weight, uint64_t total) {
  if (weight >= total) return true;
  // The shift needs 128 bits; weight is below total here, so the quotient fits in 64. For 60 of
  // 100 it is 0.6 times 2^64.
  auto threshold = static_cast<uint64_t>((static_cast<unsigned __int128>(weight) << 64) / total);
  return rng.next() < threshold;
}

}  // namespace

LaneRng::LaneRng(uint64_t seed) {
  // The seed is passed by reference and advances with each call, so the four words come from
  // successive states.
  for (uint64_t& word : state_) word = split_mix64(seed);
}

uint64_t LaneRng::next() {
  auto& s = state_;
  uint64_t result = std::rotl(s[0] + s[3], 23) + s[0];
  uint64_t t = s[1] << 17;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = std::rotl(s[3], 45);
  return result;
}

bool LockedLanes::holds(Priority lane) const { return !state_->lanes[lane_index(lane)].empty(); }

Runnable LockedLanes::take(Priority lane) && {
  std::deque<Runnable>& queue = state_->lanes[lane_index(lane)];
  Runnable runnable = std::move(queue.front());
  queue.pop_front();
  // Unlocks before returning, so a runnable that sends again when run does not meet a mutex its
  // own thread holds.
  lock_.unlock();
  return runnable;
}

// Call only while Locked, since the last line takes from low without looking. With all lanes
// filled, high wins 60/100, then medium 30/40 of the rest, which leaves low 10/100 overall. With
// only high and low the total is 70 and low gets 10/70.
Runnable LockedLanes::take_weighted() && {
  bool high = holds(Priority::High);
  bool medium = holds(Priority::Medium);
  uint64_t total = (high ? 60 : 0) + (medium ? 30 : 0) + (holds(Priority::Low) ? 10 : 0);
  if (high) {
    if (chance(*rng_, 60, total)) return std::move(*this).take(Priority::High);
    total -= 60;
  }
  if (medium) {
    if (chance(*rng_, 30, total)) return std::move(*this).take(Priority::Medium);
  }
  return std::move(*this).take(Priority::Low);
}

std::optional<Runnable> MainThreadSender::send(Priority priority, Runnable runnable) const {
  {
    std::lock_guard guard(queue_->mutex);
    // Read under the lock, so that a send cannot slip past the last receiver's departure.
    if (queue_->receivers.load(std::memory_order_relaxed) == 0) return std::optional<Runnable>(std::move(runnable));
    if (priority == Priority::RealtimeAudio) {
      base::fatal(
          "internal error: entered unreachable code: Realtime audio priority runs on a dedicated thread and is "
          "never queued");
    }
    queue_->lanes[lane_index(priority)].push_back(std::move(runnable));
    queue_->available.notify_one();
  }
  return std::nullopt;
}

MainThreadSender::~MainThreadSender() {
  // A moved-from end has a null queue_ and must not count itself out.
  if (!queue_) return;
  if (queue_->senders.fetch_sub(1) != 1) return;
  { std::lock_guard guard(queue_->mutex); }
  queue_->available.notify_all();
}

MainThreadReceiver MainThreadReceiver::clone() const {
  // Counts up here because the constructor does not, while the destructor counts down.
  queue_->receivers.fetch_add(1);
  return MainThreadReceiver(queue_);
}

MainThreadReceiver::~MainThreadReceiver() {
  if (!queue_) return;
  std::unique_lock lock(queue_->mutex);
  if (queue_->receivers.fetch_sub(1) != 1) return;
  // The last receiver drops what is still queued (on the main thread, where it belongs)
  // rather than leaving it to whoever frees the queue.
  std::array<std::deque<Runnable>, 3> abandoned;
  // Swapped out so that the runnables are destroyed after the unlock, as dropping one may run code
  // that uses this queue.
  abandoned.swap(queue_->lanes);
  lock.unlock();
}

LockedLanes MainThreadReceiver::lock_lanes() {
  std::unique_lock lock(queue_->mutex);
  auto& lanes = queue_->lanes;
  if (!lanes[0].empty() || !lanes[1].empty() || !lanes[2].empty()) {
    return LockedLanes(std::move(lock), queue_.get(), &rng_, LaneStatus::Locked);
  }
  // Senders are looked at only once the lanes are empty, so queued work is still delivered after
  // the last one goes.
  LaneStatus status = queue_->senders.load() != 0 ? LaneStatus::Empty : LaneStatus::Disconnected;
  lock.unlock();
  return LockedLanes(std::move(lock), queue_.get(), &rng_, status);
}

std::pair<MainThreadSender, MainThreadReceiver> MainThreadQueue::create() {
  auto state = std::make_shared<detail::MainThreadQueueState>();
  return {MainThreadSender(state), MainThreadReceiver(state)};
}

}  // namespace brix
