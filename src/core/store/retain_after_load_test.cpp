#include "src/core/store/retain_after_load.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/shell/testing/recording_logger.h"

namespace kivora::store {
namespace {

using host::shell::testing::RecordingLogger;

CachedChannel channel(std::string uuid, size_t items) {
  CachedChannel cached;
  cached.url = "https://example.org/" + uuid;
  cached.feed.uuid = std::move(uuid);
  cached.feed.items.resize(items);
  return cached;
}

// A state in which nothing is for the clean-up to remove.
State kept_state() {
  State state;
  state.thumb.emplace().sources().emplace_back().name = "bbc";  // no language, but a source
  state.thumb_url = "https://example.org/feeds/thumb.json";
  state.channels["with-uuid"] = channel("c-1", 0);
  state.channels["with-items"] = channel("", 2);
  state.external_thumbs["ext_1"].url = "https://other.example/thumb.json";
  state.etags["https://example.org/feeds/thumb.json"] = "\"t\"";
  state.files["https://example.org/i.jpg"] = CachedFile{"20240501/0a1b.jpg", {}};
  return state;
}

TEST(RetainAfterLoadTest, KeepsAStateWithContent) {
  State state = kept_state();
  retain_after_load(state);
  EXPECT_EQ(state, kept_state());
}

TEST(RetainAfterLoadTest, DropsAnEmptyBundleAndForgetsEveryTag) {
  State state = kept_state();
  state.thumb->sources().clear();
  state.thumb->groups().emplace_back().name = "news";  // groups are not looked at
  retain_after_load(state);

  State expected = kept_state();
  expected.thumb.reset();
  expected.etags.clear();
  EXPECT_EQ(state, expected);
  EXPECT_EQ(state.thumb_url, "https://example.org/feeds/thumb.json");
}

TEST(RetainAfterLoadTest, DropsEmptyChannelsAndForgetsEveryTag) {
  State state = kept_state();
  state.channels["empty"] = channel("", 0);
  retain_after_load(state);

  State expected = kept_state();
  expected.etags.clear();
  EXPECT_EQ(state, expected);
}

TEST(RetainAfterLoadTest, ForgetsFilesWhoseNamesLeadOutsideTheCache) {
  RecordingLogger& logger = RecordingLogger::installed();
  logger.take_lines();
  State state = kept_state();
  for (const char* name : {"", "/etc/passwd", "../secret.jpg", "20240501/../../x.jpg", "20240501//x.jpg"}) {
    state.files[std::string("https://example.org/") + name] = CachedFile{name, {}};
  }
  retain_after_load(state);

  EXPECT_EQ(state, kept_state());
  EXPECT_EQ(logger.take_lines(), std::vector<std::string>{
                                     "WARN kivora::store: forgot 5 cached files whose names lead outside the image cache"});
}

}  // namespace
}  // namespace kivora::store
