#include "framework/text_system/frame_table.h"

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <set>

#include <gtest/gtest.h>

namespace brix {
namespace {

struct SameNumberKey {
  bool operator()(int stored, int probe) const { return stored == probe; }
};
using NumberTable = FrameTable<int, int, SameNumberKey>;

// A weak hash on purpose: keys collide in runs, so removals must shift entries back.
uint64_t weak_number_hash(int key) { return static_cast<uint64_t>(key % 7); }

size_t find_number(const NumberTable& table, int key) { return table.find(key, weak_number_hash(key)); }

void insert_number(NumberTable& table, int key, int value) {
  table.insert(std::make_unique<int>(key), value, weak_number_hash(key));
}

// Keys 0 to count - 1, each with itself as the value.
void insert_numbers(NumberTable& table, int count) {
  for (int key = 0; key < count; ++key) insert_number(table, key, key);
}

TEST(FrameTableTest, EntriesStayFindableAsOthersComeAndGo) {
  NumberTable table;
  std::map<int, int> model;
  std::set<int> used;  // keys the current frame used
  std::mt19937 rng(7);
  for (int step = 0; step < 4000; ++step) {
    int key = static_cast<int>(rng() % 200);
    size_t slot = find_number(table, key);
    ASSERT_EQ(slot != NumberTable::npos, model.count(key) == 1) << key;
    if (slot != NumberTable::npos) {
      EXPECT_EQ(table.value(slot), model[key]);
      table.mark_current(slot);
    } else {
      insert_number(table, key, step);
      model[key] = step;
    }
    used.insert(key);
    if (rng() % 50 == 0) {
      // Entries the frame did not use go when their value is a multiple of 3.
      table.erase_previous_if([](int value) { return value % 3 == 0; });
      std::erase_if(model, [&](const auto& entry) { return !used.contains(entry.first) && entry.second % 3 == 0; });
      table.next_frame();
      used.clear();
    }
  }
  EXPECT_EQ(table.size(), model.size());
  for (const auto& [key, value] : model) {
    size_t slot = find_number(table, key);
    ASSERT_NE(slot, NumberTable::npos) << key;
    EXPECT_EQ(table.key(slot), key);
    EXPECT_EQ(table.value(slot), value);
  }
}

TEST(FrameTableTest, OnlyEntriesTheFrameDidNotUseAreErased) {
  NumberTable table;
  insert_numbers(table, 30);
  table.next_frame();
  EXPECT_EQ(table.current_size(), 0u);
  EXPECT_EQ(table.previous_size(), 30u);
  for (int key = 0; key < 30; key += 2) table.mark_current(find_number(table, key));
  table.mark_current(find_number(table, 0));  // a second use counts once
  EXPECT_EQ(table.current_size(), 15u);
  EXPECT_EQ(table.previous_size(), 15u);

  table.erase_previous_if([](int) { return true; });
  EXPECT_EQ(table.size(), 15u);
  for (int key = 0; key < 30; ++key) {
    size_t slot = find_number(table, key);
    EXPECT_EQ(slot != NumberTable::npos, key % 2 == 0) << key;
    if (slot != NumberTable::npos) {
      EXPECT_TRUE(table.is_current(slot)) << key;
    }
  }
}

TEST(FrameTableTest, ARememberedSlotHoldsItsKeyUntilARemovalShiftsTheEntryBack) {
  NumberTable table;
  for (int key : {0, 7, 14}) insert_number(table, key, key);  // one probe run
  size_t slot_of_7 = find_number(table, 7);
  const int* seven = &table.key(slot_of_7);
  EXPECT_TRUE(table.holds(slot_of_7, seven));
  table.next_frame();
  table.erase_previous_if([](int value) { return value == 0; });
  EXPECT_FALSE(table.holds(slot_of_7, seven));
  EXPECT_TRUE(table.holds(find_number(table, 7), seven));
  EXPECT_FALSE(table.holds(1000, seven));  // beyond the table
}

TEST(FrameTableTest, FrameNumbersThatRunOutStartOverWithEveryEntryOlder) {
  NumberTable table(UINT32_MAX);
  insert_number(table, 1, 10);
  table.next_frame();  // the numbers run out here
  EXPECT_FALSE(table.is_current(find_number(table, 1)));
  insert_number(table, 2, 20);
  EXPECT_TRUE(table.is_current(find_number(table, 2)));
  table.next_frame();
  table.erase_previous_if([](int value) { return value == 10; });
  EXPECT_EQ(find_number(table, 1), NumberTable::npos);
  EXPECT_FALSE(table.is_current(find_number(table, 2)));
}

TEST(FrameTableTest, ClearingDropsEveryEntryAndTheTableFillsAgain) {
  NumberTable table;
  insert_numbers(table, 40);
  table.clear();
  EXPECT_EQ(table.size(), 0u);
  EXPECT_EQ(table.current_size(), 0u);
  EXPECT_EQ(find_number(table, 3), NumberTable::npos);
  insert_number(table, 3, 33);
  EXPECT_EQ(table.value(find_number(table, 3)), 33);
}

}  // namespace
}  // namespace brix
