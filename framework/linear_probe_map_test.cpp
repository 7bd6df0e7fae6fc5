#include "framework/linear_probe_map.h"

#include <map>
#include <memory>
#include <random>

#include <gtest/gtest.h>

namespace brix {
namespace {

using Key = std::shared_ptr<const int>;
// A weak hash on purpose: keys collide in runs, so removals must shift entries back.
struct WeakHash {
  size_t operator()(const Key& key) const { return static_cast<size_t>(*key % 7); }
};
struct SameValue {
  bool operator()(const Key& a, const Key& b) const { return *a == *b; }
  bool operator()(const Key& a, int b) const { return *a == b; }
};
using Map = LinearProbeMap<Key, int, WeakHash, SameValue>;

size_t find(const Map& map, int key) { return map.find(key, static_cast<size_t>(key % 7)); }

TEST(LinearProbeMapTest, EntriesStayFindableAsOthersComeAndGo) {
  Map map;
  std::map<int, int> model;
  std::mt19937 rng(7);
  for (int step = 0; step < 4000; ++step) {
    int key = static_cast<int>(rng() % 200);
    if (rng() % 3 == 0) {
      size_t slot = find(map, key);
      ASSERT_EQ(slot != Map::npos, model.count(key) == 1) << key;
      if (slot != Map::npos) {
        EXPECT_EQ(map.take(slot).value, model[key]);
        model.erase(key);
      }
    } else {
      map.insert({std::make_shared<const int>(key), step});
      model[key] = step;
    }
  }
  EXPECT_EQ(map.size(), model.size());
  for (const auto& [key, value] : model) {
    size_t slot = find(map, key);
    ASSERT_NE(slot, Map::npos) << key;
    EXPECT_EQ(map.at(slot).value, value);
  }
  map.erase_if([](const Map::Entry& entry) { return *entry.key % 2 == 0; });
  for (int key = 0; key < 200; ++key) EXPECT_EQ(find(map, key) != Map::npos, key % 2 == 1 && model.count(key));
}

TEST(LinearProbeMapTest, MergingMovesEveryEntryAndTheIncomingOnesWin) {
  for (bool incoming_larger : {false, true}) {
    Map target;
    Map incoming;
    for (int key = 0; key < (incoming_larger ? 3 : 30); ++key) target.insert({std::make_shared<const int>(key), 1});
    for (int key = 0; key < (incoming_larger ? 30 : 3); ++key) incoming.insert({std::make_shared<const int>(key), 2});
    target.merge_from(incoming);
    EXPECT_TRUE(incoming.empty());
    EXPECT_EQ(target.size(), 30u);
    for (int key = 0; key < 30; ++key) {
      size_t slot = find(target, key);
      ASSERT_NE(slot, Map::npos);
      bool from_incoming = key < (incoming_larger ? 30 : 3);
      EXPECT_EQ(target.at(slot).value, from_incoming ? 2 : 1) << key;
    }
  }
}

}  // namespace
}  // namespace brix
