#include "framework/support/dense_probe_map.h"

#include <map>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace brix {
namespace {

using DenseKey = std::shared_ptr<const int>;
// A weak hash on purpose: keys collide in runs, so removals must shift index slots back.
struct DenseWeakHash {
  size_t operator()(const DenseKey& key) const { return static_cast<size_t>(*key % 7); }
};
struct DenseSameValue {
  bool operator()(const DenseKey& a, const DenseKey& b) const { return *a == *b; }
  bool operator()(const DenseKey& a, int b) const { return *a == b; }
};
using Dense = DenseProbeMap<DenseKey, int, DenseWeakHash, DenseSameValue>;

size_t find_dense(Dense& map, int key) { return map.find(key, static_cast<size_t>(key % 7)); }
void insert_dense(Dense& map, int key, int value) { map.insert({std::make_shared<const int>(key), value}); }

TEST(DenseProbeMapTest, EntriesStayFindableAsOthersComeAndGo) {
  // With a hash spread over the whole word too: the index's tags must then tell keys apart.
  for (int spread : {0, 1}) {
    Dense map;
    std::map<int, int> model;
    std::mt19937 rng(7 + spread);
    auto hash_of = [&](int key) { return spread ? static_cast<size_t>(key) * 0x9E3779B97F4A7C15ull : key % 7u; };
    for (int step = 0; step < 6000; ++step) {
      int key = static_cast<int>(rng() % 300);
      size_t position = map.find(key, hash_of(key));
      ASSERT_EQ(position != Dense::npos, model.count(key) == 1) << key;
      if (rng() % 3 == 0) {
        if (position != Dense::npos) {
          EXPECT_EQ(map.take(position).value, model[key]);
          model.erase(key);
        }
      } else if (position == Dense::npos && rng() % 2 == 0) {
        // Known to be absent: added without a lookup, indexed by the next one that needs it.
        map.add({std::make_shared<const int>(key), step}, hash_of(key));
        model[key] = step;
      } else {
        map.insert({std::make_shared<const int>(key), step}, hash_of(key));
        model[key] = step;
      }
      ASSERT_EQ(map.size(), model.size());
    }
    for (const auto& [key, value] : model) {
      size_t position = map.find(key, hash_of(key));
      ASSERT_NE(position, Dense::npos) << key;
      EXPECT_EQ(map.at(position).value, value);
    }
    map.erase_if([](const Dense::Entry& entry) { return *entry.key % 2 == 0; });
    for (int key = 0; key < 300; ++key) {
      EXPECT_EQ(map.find(key, hash_of(key)) != Dense::npos, key % 2 == 1 && model.count(key)) << key;
    }
  }
}

TEST(DenseProbeMapTest, AnEqualKeyIsReplacedOrKeptAsAsked) {
  Dense map;
  insert_dense(map, 3, 1);
  insert_dense(map, 3, 2);
  EXPECT_EQ(map.size(), 1u);
  EXPECT_EQ(map.at(find_dense(map, 3)).value, 2);
  map.insert({std::make_shared<const int>(3), 9}, 3, /*replace=*/false);
  EXPECT_EQ(map.at(find_dense(map, 3)).value, 2);
}

// What the element states rely on: a frame that takes every entry and puts it back, over and
// over (as an element asking in several phases does), keeps them all, and the map empties out
// completely when the last one is taken.
TEST(DenseProbeMapTest, TakingAndPuttingBackRepeatedlyKeepsEveryEntry) {
  Dense map;
  for (int key = 0; key < 100; ++key) insert_dense(map, key, key);
  for (int round = 1; round <= 5; ++round) {
    for (int key = 0; key < 100; ++key) {
      size_t position = find_dense(map, key);
      ASSERT_NE(position, Dense::npos) << key << " in round " << round;
      Dense::Entry entry = map.take(position);
      entry.value += 1000;
      map.insert(std::move(entry), static_cast<size_t>(key % 7));
    }
    ASSERT_EQ(map.size(), 100u);
  }
  for (int key = 0; key < 100; ++key) EXPECT_EQ(map.at(find_dense(map, key)).value, key + 5000);
  for (int key = 0; key < 100; ++key) map.take(find_dense(map, key));
  EXPECT_TRUE(map.empty());
  EXPECT_EQ(find_dense(map, 5), Dense::npos);
  insert_dense(map, 5, 1);
  EXPECT_EQ(map.at(find_dense(map, 5)).value, 1);
}

// A taken entry keeps its index slot for a while: lookups, insertions and a walk in insertion
// order must all pass over it.
TEST(DenseProbeMapTest, ATakenEntryIsGoneUntilItIsPutBack) {
  Dense map;
  for (int key = 0; key < 20; ++key) insert_dense(map, key, key);
  for (int key : {5, 6, 12}) map.take(find_dense(map, key));
  for (int key = 0; key < 20; ++key) {
    EXPECT_EQ(find_dense(map, key) != Dense::npos, key != 5 && key != 6 && key != 12) << key;
  }
  insert_dense(map, 6, 60);
  insert_dense(map, 6, 61);
  EXPECT_EQ(map.size(), 18u);
  EXPECT_EQ(map.at(find_dense(map, 6)).value, 61);
  std::vector<int> walked;
  map.for_each([&](const Dense::Entry& entry) { walked.push_back(*entry.key); });
  EXPECT_EQ(walked, (std::vector<int>{0, 1, 2, 3, 4, 7, 8, 9, 10, 11, 13, 14, 15, 16, 17, 18, 19, 6}));
}

TEST(DenseProbeMapTest, ClearingDropsEveryEntryAndTheMapWorksOn) {
  Dense map;
  auto held = std::make_shared<const int>(4);
  map.insert({held, 1});
  for (int key = 10; key < 40; ++key) insert_dense(map, key, key);
  map.clear();
  EXPECT_TRUE(map.empty());
  EXPECT_EQ(held.use_count(), 1) << "the entry's key was released";
  EXPECT_EQ(find_dense(map, 4), Dense::npos);
  insert_dense(map, 4, 7);
  EXPECT_EQ(map.at(find_dense(map, 4)).value, 7);
}

}  // namespace
}  // namespace brix
