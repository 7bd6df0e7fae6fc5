// The claims retained content makes on the layout engine's keyed nodes.
#include <gtest/gtest.h>

#include <vector>

#include "framework/layout/layout_engine.h"

namespace brix {
namespace {

// An engine with nodes for keys 1 and 2 from a frame that ended.
void build_keys(LayoutEngine& engine) {
  LayoutId leaf = engine.request_layout(1, Style{}, 16, 1, {});
  engine.request_layout(2, Style{}, 16, 1, std::vector{leaf});
  engine.end_frame();
}

TEST(LayoutClaimsTest, AClaimRecordsAKeyOnceAndAReclaimEveryTime) {
  LayoutEngine engine;
  build_keys(engine);
  std::vector<uint64_t> keys{1, 99, 2};  // 99 has no node: skipped
  size_t mark = engine.begin_recording();
  engine.claim(keys);
  engine.claim(keys);
  EXPECT_EQ(engine.nodes_since(mark), (std::vector<uint64_t>{1, 2}));
  mark = engine.begin_recording();
  engine.reclaim(keys);
  engine.reclaim(keys);
  EXPECT_EQ(engine.nodes_since(mark), (std::vector<uint64_t>{1, 2, 1, 2}));
  engine.end_frame();
  EXPECT_NE(engine.claim(1), nullptr) << "claimed keys keep their nodes";
}

TEST(LayoutClaimsTest, AReleasedClaimCanBeClaimedAgainInTheSameFrame) {
  LayoutEngine engine;
  build_keys(engine);
  std::vector<uint64_t> keys{1, 2};
  ASSERT_TRUE(engine.nodes_present(keys));
  EXPECT_EQ(engine.reuse_count(), 2u);
  EXPECT_FALSE(engine.nodes_present(keys)) << "claimed in this frame already";
  engine.release_claims(keys);
  EXPECT_EQ(engine.reuse_count(), 0u);
  engine.release_claims(keys);
  EXPECT_EQ(engine.reuse_count(), 0u) << "never below zero";
  EXPECT_TRUE(engine.nodes_present(keys));
  // One key claimed already: none of the others is claimed.
  engine.end_frame();
  engine.claim(std::vector<uint64_t>{2});
  EXPECT_FALSE(engine.nodes_present(keys));
  engine.release_claims(std::vector<uint64_t>{2});
  EXPECT_TRUE(engine.nodes_present(keys));
}

}  // namespace
}  // namespace brix
