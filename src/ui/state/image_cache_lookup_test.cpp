/*
 * Runs image_cache_lookup against real files in a temporary directory, resuming it after each hit
 * until it returns the end iterator. Each entry's number is its position, so the collected numbers
 * show which entries were passed over.
 */
#include "src/ui/state/image_cache_lookup.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/testing/temp_dir.h"

namespace kivora::ui::state {
namespace {

TEST(ImageCacheLookupTest, YieldsTheEntriesStillToDownload) {
  base::testing::TempDir cache;
  std::ofstream(cache.path() / "here.jpg") << "x";
  std::filesystem::create_directory(cache.path() / "folder.jpg");
  std::filesystem::create_symlink(cache.path() / "here.jpg", cache.path() / "link.jpg");

  State state;
  state.files["https://a/here"] = CachedFile{.file = "here.jpg", .downloaded_at = {}};
  state.files["https://a/gone"] = CachedFile{.file = "gone.jpg", .downloaded_at = {}};
  state.files["https://a/folder"] = CachedFile{.file = "folder.jpg", .downloaded_at = {}};
  state.files["https://a/link"] = CachedFile{.file = "link.jpg", .downloaded_at = {}};
  state.files["https://a/escape"] = CachedFile{.file = "../here.jpg", .downloaded_at = {}};

  struct Entry {
    std::string url;
    int data;
  };
  // Entries 0 and 7 share the URL of the one regular file and 1 has an empty URL, so these three
  // are passed over. Entries 2 to 5 have a record but no file that the lookup accepts, and 6 has
  // no record.
  const std::vector<Entry> entries = {{"https://a/here", 0}, {"", 1},
                                      {"https://a/gone", 2}, {"https://a/folder", 3},
                                      {"https://a/link", 4}, {"https://a/escape", 5},
                                      {"https://a/new", 6},  {"https://a/here", 7}};
  auto url_of = [](const Entry& entry) -> std::string_view { return entry.url; };

  std::vector<int> yielded;
  for (auto next = entries.begin();;) {
    next = image_cache_lookup(next, entries.end(), url_of, state, cache.path());
    if (next == entries.end()) break;
    yielded.push_back(next->data);
    // Stepping on is needed because a search resumed at the same entry would yield it again.
    ++next;
  }
  EXPECT_EQ(yielded, (std::vector<int>{2, 3, 4, 5, 6}));
}

}  // namespace
}  // namespace kivora::ui::state
