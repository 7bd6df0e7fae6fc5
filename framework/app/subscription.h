#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "base/borrow_cell.h"
#include "base/unique_function.h"

namespace brix {

enum class SubscriberState : uint8_t { Pending, Active, Dropped };

// Returned by every registration; destroying it unregisters the callback, also in the
// middle of a notification.
class [[nodiscard]] Subscription {
 public:
  Subscription() = default;
  explicit Subscription(base::UniqueFunction<void()> unsubscribe) : unsubscribe_(std::move(unsubscribe)) {}
  Subscription(Subscription&& other) noexcept = default;
  Subscription& operator=(Subscription&& other) noexcept;
  ~Subscription() { unsubscribe(); }

 private:
  void unsubscribe();
  base::UniqueFunction<void()> unsubscribe_;
};

// Turns a new subscriber from Pending into Active; a subscriber whose Subscription was
// destroyed stays Dropped. Runs once.
class [[nodiscard]] Activation {
 public:
  explicit Activation(std::shared_ptr<SubscriberState> state) : state_(std::move(state)) {}
  void operator()() {
    if (state_ && *state_ == SubscriberState::Pending) *state_ = SubscriberState::Active;
    state_.reset();
  }

 private:
  std::shared_ptr<SubscriberState> state_;
};

namespace detail {

template <class Callback>
struct Subscriber {
  std::shared_ptr<SubscriberState> state;
  Callback callback;
};

// Subscriber ids are never reused, so ascending id order is registration order.
template <class Callback>
using SubscriberMap = std::map<uint64_t, Subscriber<Callback>>;

// One notification's walk over subscribers moved out of their set: Pending ones stay
// uncalled, Active ones are called and stay while `f` answers true and they were not
// dropped meanwhile, Dropped ones leave uncalled. Leavers are destroyed at once.
template <class Callback, class F>
SubscriberMap<Callback> walk(SubscriberMap<Callback> subscribers, F& f) {
  SubscriberMap<Callback> kept;
  while (!subscribers.empty()) {
    auto node = subscribers.extract(subscribers.begin());
    Subscriber<Callback>& subscriber = node.mapped();
    bool stays = false;
    switch (*subscriber.state) {
      case SubscriberState::Pending:
        stays = true;
        break;
      case SubscriberState::Active:
        stays = f(subscriber.callback) && *subscriber.state != SubscriberState::Dropped;
        break;
      case SubscriberState::Dropped:
        break;
    }
    if (stays) kept.insert(std::move(node));
  }
  return kept;
}

// Puts the subscribers a walk kept back in front of those inserted during the walk, whose
// ids are all greater.
template <class Callback>
void merge_kept(SubscriberMap<Callback>& into, SubscriberMap<Callback>& kept) {
  if (into.empty()) {
    into.swap(kept);
  } else {
    into.merge(kept);
  }
}

}  // namespace detail

// What SubscriberSet::remove and take_all hand out: the callbacks of the subscribers that
// are Active when reached, in registration order; the others are destroyed unyielded.
template <class Callback>
class SubscriberDrain {
 public:
  explicit SubscriberDrain(detail::SubscriberMap<Callback> subscribers) : subscribers_(std::move(subscribers)) {}

  std::optional<Callback> next() {
    while (!subscribers_.empty()) {
      auto node = subscribers_.extract(subscribers_.begin());
      if (*node.mapped().state == SubscriberState::Active) return std::move(node.mapped().callback);
    }
    return std::nullopt;
  }

 private:
  detail::SubscriberMap<Callback> subscribers_;
};

// The registry behind every observe, subscribe, release and quit registration, keyed by an
// emitter (an EntityId or a TypeId). A copy is another handle of the same set. Main thread
// only. No callback runs and no subscriber is destroyed while the set is borrowed, so
// callbacks may subscribe, unsubscribe and notify the set they belong to.
template <class Key, class Callback>
class SubscriberSet {
 public:
  SubscriberSet() : cell_(std::make_shared<base::BorrowCell<Inner>>()) {}

  // The new subscriber is Pending until `activate` runs.
  std::pair<Subscription, Activation> insert(Key key, Callback callback) {
    auto state = std::make_shared<SubscriberState>(SubscriberState::Pending);
    uint64_t id;
    {
      auto inner = cell_->borrow_mut();
      id = inner->next_subscriber_id++;
      inner->subscribers[key].emplace(id, detail::Subscriber<Callback>{state, std::move(callback)});
    }
    Subscription subscription([cell = cell_, state, key = std::move(key), id] {
      *state = SubscriberState::Dropped;
      std::optional<detail::Subscriber<Callback>> taken;
      {
        auto inner = cell->borrow_mut();
        auto group = inner->subscribers.find(key);
        if (group == inner->subscribers.end()) return;
        if (auto node = group->second.extract(id)) taken = std::move(node.mapped());
        if (group->second.empty()) inner->subscribers.erase(group);
      }
    });
    return {std::move(subscription), Activation(std::move(state))};
  }

  // All subscribers of the key leave at once, together with the key.
  SubscriberDrain<Callback> remove(const Key& key) {
    detail::SubscriberMap<Callback> removed;
    {
      auto inner = cell_->borrow_mut();
      auto group = inner->subscribers.find(key);
      if (group != inner->subscribers.end()) {
        removed = std::move(group->second);
        inner->subscribers.erase(group);
      }
    }
    return SubscriberDrain<Callback>(std::move(removed));
  }

  // One notification of the key: `f` is called with each Active subscriber's callback, in
  // registration order, and answers whether the subscriber stays.
  template <class F>
  void retain(const Key& key, F&& f) {
    detail::SubscriberMap<Callback> walked;
    {
      auto inner = cell_->borrow_mut();
      auto group = inner->subscribers.find(key);
      if (group == inner->subscribers.end()) return;
      walked = std::exchange(group->second, {});
    }
    detail::SubscriberMap<Callback> kept = detail::walk(std::move(walked), f);
    auto inner = cell_->borrow_mut();
    if (!kept.empty()) {
      detail::merge_kept(inner->subscribers[key], kept);
    } else if (auto group = inner->subscribers.find(key); group != inner->subscribers.end() && group->second.empty()) {
      inner->subscribers.erase(group);
    }
  }

  bool contains_key(const Key& key) const { return cell_->borrow()->subscribers.contains(key); }

 private:
  struct Inner {
    std::map<Key, detail::SubscriberMap<Callback>> subscribers;
    uint64_t next_subscriber_id = 0;
  };
  std::shared_ptr<base::BorrowCell<Inner>> cell_;
};

// The unkeyed form: one group of callbacks; a notification reaches all of them.
template <class Callback>
class SubscriberSet<void, Callback> {
 public:
  SubscriberSet() : cell_(std::make_shared<base::BorrowCell<Inner>>()) {}

  std::pair<Subscription, Activation> insert(Callback callback) {
    auto state = std::make_shared<SubscriberState>(SubscriberState::Pending);
    uint64_t id;
    {
      auto inner = cell_->borrow_mut();
      id = inner->next_subscriber_id++;
      inner->subscribers.emplace(id, detail::Subscriber<Callback>{state, std::move(callback)});
    }
    Subscription subscription([cell = cell_, state, id] {
      *state = SubscriberState::Dropped;
      std::optional<detail::Subscriber<Callback>> taken;
      {
        auto inner = cell->borrow_mut();
        if (auto node = inner->subscribers.extract(id)) taken = std::move(node.mapped());
      }
    });
    return {std::move(subscription), Activation(std::move(state))};
  }

  // Empties the set at once; later insertions go into it as into a new set.
  SubscriberDrain<Callback> take_all() {
    detail::SubscriberMap<Callback> taken = std::exchange(cell_->borrow_mut()->subscribers, {});
    return SubscriberDrain<Callback>(std::move(taken));
  }

  template <class F>
  void retain(F&& f) {
    detail::SubscriberMap<Callback> walked = std::exchange(cell_->borrow_mut()->subscribers, {});
    detail::SubscriberMap<Callback> kept = detail::walk(std::move(walked), f);
    if (!kept.empty()) detail::merge_kept(cell_->borrow_mut()->subscribers, kept);
  }

  bool is_empty() const { return cell_->borrow()->subscribers.empty(); }

 private:
  struct Inner {
    detail::SubscriberMap<Callback> subscribers;
    uint64_t next_subscriber_id = 0;
  };
  std::shared_ptr<base::BorrowCell<Inner>> cell_;
};

// Inserts a subscriber that is active at once, as observers are registered.
template <class Set, class... Args>
Subscription insert_active(Set& set, Args&&... args) {
  auto [subscription, activate] = set.insert(std::forward<Args>(args)...);
  activate();
  return std::move(subscription);
}

// One notification of an unkeyed set whose callbacks stay registered until dropped: each
// active callback is called with the arguments. Takes its own handle of the set, so that
// callbacks may subscribe and unsubscribe meanwhile.
template <class Callback, class... Args>
void notify_all(SubscriberSet<void, Callback> set, Args&&... args) {
  set.retain([&](Callback& callback) {
    callback(args...);
    return true;
  });
}

}  // namespace brix
