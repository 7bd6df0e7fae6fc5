/*
 * Checks the arena from plain allocation up to the element scopes that decide which arena a
 * thread's values go to. What cannot be seen directly is read from side effects: destructors that
 * note their run, is_valid() on references kept past a clear, chunk counts and captured log lines.
 * Broken contracts end the program, so they are checked with death tests, whose statement runs in
 * a child process and leaves the parent's arenas as they were. The log capture is shared between
 * tests, so those that compare exact lines take out what is already there first.
 */
#include "framework/support/arena.h"

#include <array>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/testing/log_level.h"
#include "framework/testing/log_capture.h"

namespace brix {
namespace {

// The arena's log lines from here on.
class ArenaLog {
 public:
  ArenaLog() { testing::LogCapture::installed().take(); }
  std::vector<std::string> messages() {
    std::vector<std::string> found;
    for (auto& line : testing::LogCapture::installed().take()) {
      // Filtering by target keeps lines from other code out of the exact comparisons in the tests.
      if (line.target == "brix::arena") found.push_back(line.message);
    }
    return found;
  }

 private:
  base::testing::ScopedLogLevel trace_{base::log::Level::Trace};
};

// Notes its id in a shared list when it is cleaned up.
struct Noted {
  std::vector<int>* cleaned;
  int id;
  Noted(std::vector<int>* list, int n) : cleaned(list), id(n) {}
  // Nulling the source's list keeps moved-from values silent. alloc takes its value by parameter
  // and moves it into the chunk; without this, the parameter's end would note the id as well,
  // giving 1, 2, 1, 2 rather than 1, 2.
  Noted(Noted&& other) noexcept : cleaned(std::exchange(other.cleaned, nullptr)), id(other.id) {}
  ~Noted() {
    if (cleaned) cleaned->push_back(id);
  }
};

TEST(ArenaTest, ClearCleansUpInAllocationOrderAndInvalidatesReferences) {
  std::vector<int> cleaned;
  Arena arena(1024);
  ArenaRef<Noted> first = arena.alloc(Noted(&cleaned, 1));
  ArenaRef<Noted> second = arena.alloc(Noted(&cleaned, 2));
  ArenaRef<int> plain = arena.alloc(7);
  EXPECT_EQ(second->id, 2);
  EXPECT_EQ(*plain, 7);
  arena.clear();
  EXPECT_EQ(cleaned, (std::vector<int>{1, 2}));
  EXPECT_FALSE(first.is_valid());
  // The new value has a validity cell of its own generation, so it reads fine while `first` must
  // still stop, even though the chunk is in use again.
  ArenaRef<int> after = arena.alloc(8);
  EXPECT_EQ(*after, 8);
  EXPECT_DEATH(*first, "attempted to dereference an ArenaRef after its Arena was cleared");
}

TEST(ArenaTest, ACleanUpReadingAValueOfItsOwnGenerationStops) {
  // The declared destructor suppresses the implicit move, so alloc's parameter keeps its reference
  // too and reads it while the arena is still valid. Only the stored copy reads during clear,
  // which must therefore invalidate the generation before it runs the destructors.
  struct ReadsOnCleanUp {
    std::optional<ArenaRef<int>> other;
    ~ReadsOnCleanUp() {
      if (other) (void)**other;
    }
  };
  EXPECT_DEATH(
      {
        Arena arena(256);
        ArenaRef<int> value = arena.alloc(1);
        arena.alloc(ReadsOnCleanUp{value});
        arena.clear();
      },
      "attempted to dereference an ArenaRef after its Arena was cleared");
}

TEST(ArenaTest, ReferenceWithoutACellAlwaysReads) {
  int outside = 5;
  ArenaRef<int> ref = ArenaRef<int>::unchecked(&outside);
  Arena arena(64);
  arena.clear();
  EXPECT_EQ(*ref, 5);
  // The cast passes the null cell on, so the erased view and the view cast back from it stay
  // unchecked as well.
  AnyArenaRef erased = ref.cast<void>();
  EXPECT_EQ(*erased.cast<int>(), 5);
}

TEST(ArenaTest, ValuesThatDoNotFitMoveToTheNextChunkWhichLaterClearsReuse) {
  using Block = std::array<std::byte, 600>;
  ArenaLog log;
  Arena arena(1024);
  Block* a = arena.alloc(Block{}).get();
  // 600 of 1024 bytes are taken, and the 424 left cannot hold another Block.
  Block* b = arena.alloc(Block{}).get();  // the rest of the first chunk stays empty
  EXPECT_EQ(arena.chunk_count(), 2u);
  arena.clear();
  EXPECT_EQ(arena.alloc(Block{}).get(), a);
  EXPECT_EQ(arena.alloc(Block{}).get(), b);
  // Both chunks were refilled at the same addresses without a log line; this third Block finds
  // neither free and adds the chunk that logs 3kb.
  arena.alloc(Block{});
  EXPECT_EQ(arena.chunk_count(), 3u);
  EXPECT_THAT(log.messages(), ::testing::ElementsAre("increased element arena capacity to 2kb",
                                                     "increased element arena capacity to 3kb"));
}

TEST(ArenaTest, GrowthIsLoggedInKilobytesOfAllChunks) {
  ArenaLog log;
  Arena arena(kElementArenaChunkSize);
  using Big = std::array<std::byte, 700 * 1024>;
  auto big = std::make_unique<Big>();
  // A 1024 KiB chunk holds one 700 KiB value, so three values need three chunks. The first exists
  // from the start and logs nothing; the other two report totals of 2 and 3 times 1024kb.
  for (int i = 0; i < 3; ++i) arena.alloc(*big);
  EXPECT_THAT(log.messages(), ::testing::ElementsAre("increased element arena capacity to 2048kb",
                                                     "increased element arena capacity to 3072kb"));
}

TEST(ArenaTest, ValueLargerThanAChunkStops) {
  EXPECT_DEATH(
      {
        Arena arena(1024);
        arena.alloc(std::array<std::byte, 2048>{});
      },
      "Arena chunk_size of 1024 is too small to allocate 2048 bytes");
  // A zero chunk size already stops in the constructor, before any allocation.
  EXPECT_DEATH(Arena(0), "chunk_size");
}

TEST(ArenaTest, ClearsWaitForEveryScopeToEnd) {
  ArenaLog log;
  std::vector<int> cleaned;
  Arena arena(256);
  ArenaRef<Noted> kept = arena.alloc(Noted(&cleaned, 1));
  arena.alloc(Noted(&cleaned, 2));
  arena.begin_scope();
  arena.begin_scope();
  // The depth is 2 here, which is the number the deferral message reports.
  arena.clear_unless_scoped();
  EXPECT_TRUE(kept.is_valid());
  EXPECT_THAT(log.messages(), ::testing::ElementsAre("deferring arena clear; 2 enclosing scope(s) still active"));
  EXPECT_EQ(arena.end_scope(), 1u);
  EXPECT_EQ(arena.end_scope(), 0u);
  arena.clear_unless_scoped();
  EXPECT_EQ(cleaned, (std::vector<int>{1, 2}));
  EXPECT_DEATH(arena.end_scope(), "Arena::end_scope called without a matching begin_scope");
}

TEST(ArenaTest, ElementValuesGoToTheOpenScopesArenaElseTheThreadsFallback) {
  Arena window_arena(kElementArenaChunkSize);
  // No scope is open yet, so this value lands in the thread's fallback arena and must outlive the
  // clear of window_arena below.
  ArenaRef<int> fallback = alloc_in_element_arena(1);
  {
    ElementArenaScope drawing(window_arena);
    EXPECT_EQ(window_arena.scope_depth(), 1u);
    ArenaRef<int> drawn = alloc_in_element_arena(2);
    window_arena.clear_unless_scoped();  // a scope is open: nothing goes
    EXPECT_TRUE(drawn.is_valid());
    // Unlike clear_unless_scoped, clear pays no heed to the open scope.
    window_arena.clear();
    EXPECT_FALSE(drawn.is_valid());
    EXPECT_TRUE(fallback.is_valid());
  }
  EXPECT_EQ(ElementArenaScope::current(), nullptr);
  EXPECT_EQ(window_arena.scope_depth(), 0u);

  // Another thread has a fallback arena of its own.
  std::thread([&] {
    // The reference is created and destroyed on this thread, as its count is not atomic;
    // `fallback` is captured but must not be copied here.
    ArenaRef<int> there = alloc_in_element_arena(3);
    clear_fallback_element_arena();
    EXPECT_FALSE(there.is_valid());
  }).join();
  EXPECT_TRUE(fallback.is_valid());
  clear_fallback_element_arena();
  EXPECT_FALSE(fallback.is_valid());
}

TEST(ArenaTest, ANestedDrawLeavesTheClearToTheOuterDraw) {
  ArenaLog log;
  Arena arena(kElementArenaChunkSize);
  ElementArenaScope outer(arena);
  ArenaRef<int> outer_value = alloc_in_element_arena(1);
  {
    ElementArenaScope inner(arena);
    ArenaRef<int> inner_value = alloc_in_element_arena(2);
    // exit brings the depth from 2 to 1, so the clear that follows is deferred and both draws'
    // values stay.
    std::move(inner).exit(arena).clear(arena);
    EXPECT_TRUE(inner_value.is_valid());
  }
  EXPECT_THAT(log.messages(), ::testing::ElementsAre("deferring arena clear; 1 enclosing scope(s) still active"));
  // Closing the last scope clears nothing by itself; the returned object has to be used for that.
  ArenaClearNeeded clear = std::move(outer).exit(arena);
  EXPECT_EQ(ElementArenaScope::current(), nullptr);
  EXPECT_TRUE(outer_value.is_valid()) << "alive until the caller presented";
  clear.clear(arena);
  EXPECT_FALSE(outer_value.is_valid());
}

TEST(ArenaTest, AScopeDroppedWithoutExitSaysNobodyClearsItsArena) {
  // ArenaLog would not do here: it keeps only the "brix::arena" target and drops the level.
  testing::LogCapture::installed().take();
  Arena arena(64);
  { ElementArenaScope forgotten(arena); }
  std::vector<std::string> errors;
  for (auto& line : testing::LogCapture::installed().take()) {
    if (line.target == "brix::window" && line.level == base::log::Level::Error) errors.push_back(line.message);
  }
  EXPECT_THAT(errors, ::testing::ElementsAre("ElementArenaScope dropped without calling exit(); the arena clear for "
                                             "this draw was never requested"));
}

TEST(ArenaDeathTest, ExitAndClearMustNameTheArenaOfTheDraw) {
  Arena arena(64), other(64);
  EXPECT_DEATH(
      {
        ElementArenaScope scope(arena);
        (void)std::move(scope).exit(other);
      },
      "ElementArenaScope::exit called with a different arena than was entered");
  // exit gets the right arena this time, so the stop comes from the clear that names the other
  // one.
  EXPECT_DEATH(
      {
        ElementArenaScope scope(arena);
        std::move(scope).exit(arena).clear(other);
      },
      "ArenaClearNeeded::clear called with a different App than the draw ran against");
}

}  // namespace
}  // namespace brix
