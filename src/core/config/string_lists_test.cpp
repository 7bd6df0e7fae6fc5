#include "src/core/config/string_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace kivora {
namespace {

using Strings = std::vector<std::string>;

TEST(StringListsTest, EditsKeepTheOrderAndCompareExactBytes) {
  enum class Edit { RemoveListed, RemoveListedBorrowed, KeepListed, RemoveOne };
  struct Case {
    const char* name;
    Edit edit;
    Strings list;
    Strings given;  // RemoveOne takes the first
    Strings expected;
  };
  for (const Case& c : std::vector<Case>{
           {"remove listed", Edit::RemoveListed, {"a", "b", "c", "d"}, {"d", "b"}, {"a", "c"}},
           {"remove listed: none given keeps all", Edit::RemoveListed, {"a", "b"}, {}, {"a", "b"}},
           {"remove listed: both copies go", Edit::RemoveListed, {"a", "b", "a"}, {"a"}, {"b"}},
           {"remove listed: case differs", Edit::RemoveListed, {"News", "news"}, {"news"}, {"News"}},
           {"remove listed: no trimming", Edit::RemoveListed, {"a ", "a"}, {"a"}, {"a "}},
           {"remove listed, borrowed", Edit::RemoveListedBorrowed, {"x", "y", "z"}, {"y"}, {"x", "z"}},
           {"remove listed: empty list", Edit::RemoveListed, {}, {"a"}, {}},
           {"keep listed", Edit::KeepListed, {"a", "b", "c", "b"}, {"b", "c"}, {"b", "c", "b"}},
           {"keep listed: none given empties", Edit::KeepListed, {"a", "b", "c", "d", "e", "f"}, {}, {}},
           {"keep listed: case differs", Edit::KeepListed, {"A", "a"}, {"a"}, {"a"}},
           {"remove one", Edit::RemoveOne, {"a", "b", "a", "c"}, {"a"}, {"b", "c"}},
           {"remove one: absent", Edit::RemoveOne, {"a", "b"}, {"B"}, {"a", "b"}},
       }) {
    Strings list = c.list;
    size_t capacity = list.capacity();
    switch (c.edit) {
      case Edit::RemoveListed:
        remove_listed(list, c.given);
        break;
      case Edit::RemoveListedBorrowed: {
        std::vector<std::string_view> borrowed(c.given.begin(), c.given.end());
        remove_listed(list, borrowed);
        break;
      }
      case Edit::KeepListed:
        keep_listed(list, c.given);
        break;
      case Edit::RemoveOne:
        remove_one(list, c.given.front());
        break;
    }
    EXPECT_EQ(list, c.expected) << c.name;
    EXPECT_EQ(list.capacity(), capacity) << c.name;
  }
}

}  // namespace
}  // namespace kivora
