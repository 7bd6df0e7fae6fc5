#include "framework/app/subscription.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace brix {
namespace {

using Callback = base::UniqueFunction<bool()>;
using KeyedSet = SubscriberSet<int, Callback>;
using UnkeyedSet = SubscriberSet<void, Callback>;

constexpr int kKey = 7;

// Notifies the key, calling every active callback.
void notify(KeyedSet& set, int key = kKey) {
  set.retain(key, [](Callback& callback) { return callback(); });
}

// Inserts and activates at once, as observers are registered.
Subscription observe(KeyedSet& set, Callback callback, int key = kKey) {
  auto [subscription, activate] = set.insert(key, std::move(callback));
  activate();
  return std::move(subscription);
}

struct SubscriptionFixture {
  KeyedSet set;
  std::vector<std::string> calls;
  std::optional<Subscription> subscriptions[4];

  // A callback that logs its name and stays.
  Callback logging(std::string name) {
    return [this, name] {
      calls.push_back(name);
      return true;
    };
  }
};

TEST(SubscriberSetTest, CallbacksRunInRegistrationOrderAndLateComersWaitForTheNextNotification) {
  SubscriptionFixture f;
  f.subscriptions[0] = observe(f.set, f.logging("a"));
  f.subscriptions[1] = observe(f.set, [&f] {
    f.calls.push_back("b");
    if (!f.subscriptions[2]) f.subscriptions[2] = observe(f.set, f.logging("late"));
    return true;
  });
  f.subscriptions[3] = observe(f.set, f.logging("c"));

  notify(f.set);
  EXPECT_EQ(f.calls, (std::vector<std::string>{"a", "b", "c"}));
  f.calls.clear();
  notify(f.set);
  EXPECT_EQ(f.calls, (std::vector<std::string>{"a", "b", "c", "late"}));
}

TEST(SubscriberSetTest, DroppingTheSubscriptionUnregistersEvenDuringANotification) {
  SubscriptionFixture f;
  f.subscriptions[0] = observe(f.set, [&f] {
    f.calls.push_back("a");
    f.subscriptions[1].reset();  // b has not had its turn yet
    return true;
  });
  f.subscriptions[1] = observe(f.set, f.logging("b"));
  f.subscriptions[2] = observe(f.set, [&f] {
    f.calls.push_back("self");
    f.subscriptions[2].reset();
    return true;  // removed anyway
  });

  notify(f.set);
  EXPECT_EQ(f.calls, (std::vector<std::string>{"a", "self"}));
  f.calls.clear();
  notify(f.set);
  EXPECT_EQ(f.calls, (std::vector<std::string>{"a"}));
  f.subscriptions[0].reset();
  EXPECT_FALSE(f.set.contains_key(kKey)) << "the key leaves with its last subscriber";
}

TEST(SubscriberSetTest, SubscriberKeptEarlierAndDroppedLaterIsNeverCalledAgain) {
  SubscriptionFixture f;
  f.subscriptions[0] = observe(f.set, f.logging("a"));
  f.subscriptions[1] = observe(f.set, [&f] {
    f.calls.push_back("b");
    f.subscriptions[0].reset();  // a was already kept by this notification
    return false;
  });

  notify(f.set);
  EXPECT_TRUE(f.set.contains_key(kKey)) << "a went back into the set as Dropped";
  notify(f.set);
  EXPECT_EQ(f.calls, (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(f.set.contains_key(kKey)) << "the next notification removed a uncalled";
  f.subscriptions[1].reset();  // b already left by returning false: nothing else happens
}

TEST(SubscriberSetTest, PendingSubscribersAreSkippedKeptAndNeverYielded) {
  SubscriptionFixture f;
  auto [subscription, activate] = f.set.insert(kKey, f.logging("pending"));
  notify(f.set);
  EXPECT_TRUE(f.calls.empty());
  EXPECT_TRUE(f.set.contains_key(kKey)) << "retain keeps the pending subscriber";

  SubscriberDrain<Callback> drained = f.set.remove(kKey);
  EXPECT_FALSE(drained.next());
  EXPECT_FALSE(f.set.contains_key(kKey));
}

TEST(SubscriberSetTest, ActivationAfterTheSubscriptionWasDroppedDoesNotRevive) {
  SubscriptionFixture f;
  auto [subscription, activate] = f.set.insert(kKey, f.logging("x"));
  std::optional<Subscription> held(std::move(subscription));
  held.reset();
  activate();
  notify(f.set);
  EXPECT_TRUE(f.calls.empty());
  EXPECT_FALSE(f.set.contains_key(kKey));
}

TEST(SubscriberSetTest, RemoveDuringANotificationYieldsOnlyTheNewcomers) {
  SubscriptionFixture f;
  std::vector<std::string> yielded;
  f.subscriptions[0] = observe(f.set, [&f, &yielded] {
    f.calls.push_back("a");
    f.subscriptions[1] = observe(f.set, f.logging("newcomer"));
    SubscriberDrain<Callback> removed = f.set.remove(kKey);
    while (auto callback = removed.next()) {
      (*callback)();
      yielded.push_back("yielded");
    }
    return true;
  });

  notify(f.set);
  EXPECT_EQ(f.calls, (std::vector<std::string>{"a", "newcomer"}));
  EXPECT_EQ(yielded.size(), 1u);
  EXPECT_TRUE(f.set.contains_key(kKey)) << "the notification put a back under the key";
}

TEST(SubscriberSetTest, NestedNotificationSeesOnlySubscribersInsertedSinceTheOuterOneBegan) {
  SubscriptionFixture f;
  int depth = 0;
  f.subscriptions[0] = observe(f.set, [&] {
    f.calls.push_back("outer");
    if (depth++ == 0) {
      f.subscriptions[1] = observe(f.set, f.logging("inner"));
      notify(f.set);
    }
    return true;
  });
  notify(f.set);
  EXPECT_EQ(f.calls, (std::vector<std::string>{"outer", "inner"}));
}

TEST(SubscriberSetTest, KeysAreIndependentAndDrainYieldsInOrder) {
  SubscriptionFixture f;
  f.subscriptions[0] = observe(f.set, f.logging("one"), 1);
  f.subscriptions[1] = observe(f.set, f.logging("two"), 2);
  f.subscriptions[2] = observe(f.set, f.logging("one-b"), 1);
  notify(f.set, 2);
  EXPECT_EQ(f.calls, (std::vector<std::string>{"two"}));
  f.calls.clear();
  notify(f.set, 3);  // an absent key calls and creates nothing
  EXPECT_FALSE(f.set.contains_key(3));

  SubscriberDrain<Callback> removed = f.set.remove(1);
  while (auto callback = removed.next()) (*callback)();
  EXPECT_EQ(f.calls, (std::vector<std::string>{"one", "one-b"}));
}

TEST(UnkeyedSubscriberSetTest, ReturningFalseRemovesAndTakeAllLeavesAFreshSet) {
  UnkeyedSet set;
  std::vector<std::string> calls;
  auto insert = [&](std::string name, bool stays) {
    auto [subscription, activate] = set.insert([&calls, name, stays] {
      calls.push_back(name);
      return stays;
    });
    activate();
    return std::move(subscription);
  };
  Subscription once = insert("once", false);
  Subscription always = insert("always", true);
  set.retain([](Callback& callback) { return callback(); });
  set.retain([](Callback& callback) { return callback(); });
  EXPECT_EQ(calls, (std::vector<std::string>{"once", "always", "always"}));

  SubscriberDrain<Callback> taken = set.take_all();
  EXPECT_TRUE(set.is_empty());
  Subscription after = insert("after", true);
  EXPECT_FALSE(set.is_empty());
  std::optional<Callback> first = taken.next();
  ASSERT_TRUE(first);
  EXPECT_FALSE(taken.next());
}

}  // namespace
}  // namespace brix
