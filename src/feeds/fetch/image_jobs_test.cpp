#include "src/feeds/fetch/image_jobs.h"

#include <filesystem>
#include <limits>

#include <gtest/gtest.h>

#include "base/testing/temp_dir.h"

namespace kivora::net {
namespace {

namespace fs = std::filesystem;
using base::testing::TempDir;
using base::testing::write_file;

constexpr const char* kIcon = "https://kivora.example/favicon/daily.png";

TEST(ChannelIconJobTest, PlansAnIconUnlessItIsInTheCache) {
  TempDir root;
  const fs::path cache = root / "cache";
  fs::create_directories(cache / "20240501" / "folder.png");
  write_file(cache / "20240501" / "icon.png", "png");
  fs::create_symlink(cache / "20240501" / "icon.png", cache / "20240501" / "link.png");
  write_file(root / "outside.png", "png");

  struct Case {
    const char* name;
    std::optional<std::string> favicon;
    std::optional<std::string> stored_file;  // the State.files entry under kIcon
    bool job;
  };
  const Case cases[] = {
      {"no favicon", std::nullopt, std::nullopt, false},
      {"empty favicon", "", std::nullopt, false},
      {"cached", kIcon, "20240501/icon.png", false},
      {"cached through a link", kIcon, "20240501/link.png", false},
      {"not listed", kIcon, std::nullopt, true},
      {"file deleted", kIcon, "20240501/gone.png", true},
      {"entry names a folder", kIcon, "20240501/folder.png", true},
      {"entry leads out of the cache", kIcon, "../outside.png", true},
      {"entry is absolute", kIcon, (root / "outside.png").string(), true},
      {"address differs in case", "https://kivora.example/favicon/Daily.png", "20240501/icon.png", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChannelFeed feed;
    feed.favicon = c.favicon;
    State state;
    if (c.stored_file) state.files[kIcon] = CachedFile{*c.stored_file, {}};
    auto job = channel_icon_job(feed, state, cache);
    ASSERT_EQ(job.has_value(), c.job);
    if (!job) continue;
    EXPECT_EQ(*job, (ImageJob{*c.favicon, FetchPriority{1, std::numeric_limits<int64_t>::min(), 0},
                              ImageTag::IconOrThumbnail, 0}));
  }
}

}  // namespace
}  // namespace kivora::net
