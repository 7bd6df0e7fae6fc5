#include "base/thread_name.h"

#include <pthread.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace base {
namespace {

std::string name_seen_by_the_system(std::string_view given) {
  std::string seen;
  std::thread([&] {
    name_current_thread(given);
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    seen = name;
  }).join();
  return seen;
}

TEST(NameCurrentThread, TheSystemShowsTheNameCutToFifteenBytes) {
  struct Case {
    std::string_view given;
    std::string_view seen;
  };
  for (const Case& c : {Case{"kivora-timer", "kivora-timer"}, Case{"exactly15bytes!", "exactly15bytes!"},
                        Case{"a name of more than fifteen bytes", "a name of more "}}) {
    EXPECT_EQ(name_seen_by_the_system(c.given), c.seen) << c.given;
  }
}

}  // namespace
}  // namespace base
