/*
 * Tests the store through real files in a temporary folder, checking the exact text of the desktop
 * entry, the links carried over between commits, and the outcome when the store can't be parsed.
 */
#include "host/shell/jump_list_store.h"

#include <gtest/gtest.h>

#include "base/testing/temp_dir.h"

namespace host::shell {
namespace {

using base::testing::read_file;
using base::testing::TempDir;
using base::testing::write_file;

TEST(HostShellJumpListStoreTest, WritesTheTasksAsTheDesktopEntrysActions) {
  TempDir dir;
  // The folders under "data" don't exist yet, so the commit below also depends on the file writer
  // creating them.
  JumpListStore store(dir / "data/kivora/jump_list.json", dir / "data/applications/kivora.desktop",
                      "/opt/My Apps/kivora");
  // The second title holds a real line break and a backslash; the entry must show them as "\n" and
  // "\\" on a single Name line. Its empty description leaves no trace in the entry, and neither
  // does the first task's.
  ASSERT_TRUE(store
                  .commit({}, {{"Refresh now", "Refresh now", {"--dock-action", "0"}},
                               {"Two\nlines\\with a backslash", "", {"--dock-action", "1"}}})
                  .ok());
  EXPECT_EQ(read_file(store.desktop_entry()),
            "[Desktop Entry]\nType=Application\nName=kivora\nExec=\"/opt/My Apps/kivora\"\n"
            "Actions=task-0;task-1;\n"
            "\n[Desktop Action task-0]\nName=Refresh now\n"
            "Exec=\"/opt/My Apps/kivora\" \"--dock-action\" \"0\"\n"
            "\n[Desktop Action task-1]\nName=Two\\nlines\\\\with a backslash\n"
            "Exec=\"/opt/My Apps/kivora\" \"--dock-action\" \"1\"\n");
  // A second commit replaces the tasks instead of adding to them, so the Actions line and both
  // groups disappear.
  ASSERT_TRUE(store.commit({}, {}).ok());
  EXPECT_EQ(read_file(store.desktop_entry()),
            "[Desktop Entry]\nType=Application\nName=kivora\nExec=\"/opt/My Apps/kivora\"\n");
}

TEST(HostShellJumpListStoreTest, KeepsTheRemovedLinksAndReplacesTheRecentOnes) {
  TempDir dir;
  JumpListStore store(dir / "jump_list.json", dir / "kivora.desktop", "/usr/bin/kivora");
  EXPECT_TRUE(store.removed()->empty()) << "no store yet";
  const JumpListLink gone{"a", "/a", {"/a"}};
  // Written by hand because the class has no method that adds a removed link. It also pins the key
  // names of the file format.
  write_file(store.store(), R"({"recent": [], "removed": [{"title": "a", "description": "/a", "arguments": ["/a"]}]})");
  const JumpListLink recent{"b, c", "/b\n/c", {"/b", "/c"}};
  ASSERT_TRUE(store.commit({recent}, {}).ok());
  EXPECT_EQ(*store.removed(), std::vector<JumpListLink>{gone});
  // The description's line break must appear in the file as the two characters of a JSON escape,
  // hence the doubled backslash in the searched text.
  EXPECT_NE(read_file(store.store()).find("\"/b\\n/c\""), std::string::npos) << read_file(store.store());
}

// Broken JSON must fail both calls. The missing desktop entry shows that commit reads the store
// before it writes anything, and the last check that the broken file isn't replaced.
TEST(HostShellJumpListStoreTest, AnUnreadableStoreChangesNothing) {
  TempDir dir;
  JumpListStore store(dir / "jump_list.json", dir / "kivora.desktop", "/usr/bin/kivora");
  write_file(store.store(), "{not json");
  EXPECT_FALSE(store.removed().ok());
  EXPECT_FALSE(store.commit({}, {{"t", "d", {}}}).ok());
  EXPECT_FALSE(std::filesystem::exists(store.desktop_entry()));
  EXPECT_EQ(read_file(store.store()), "{not json");
}

}  // namespace
}  // namespace host::shell
