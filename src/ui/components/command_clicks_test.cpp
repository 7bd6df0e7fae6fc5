/*
 * Checks the bytes that the command click factories send. Each case pairs a ready-made
 * CommandClick with its expected message: a leading command number, followed by an argument where
 * the command carries one. The fixture's start() comes first, as the clicks send through the
 * shared context, and sent() gives back what arrived. A second test covers a null context.
 */
#include "src/ui/components/command_clicks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "src/ui/state/store_test_support.h"

namespace kivora::ui::components {
namespace {

using Bytes = std::vector<uint8_t>;

class CommandClicksTest : public state::testing::StoreTest {};

TEST_F(CommandClicksTest, EachButtonSendsItsCommandByteForByteEveryTimeItFires) {
  // The comma operator runs start() before shared is read, so the copied pointer is the one
  // start() leaves behind.
  std::shared_ptr<app::AppShared> context = (start(), shared);
  struct Case {
    const char* button;
    CommandClick click;
    Bytes sent;
  };
  // Eight different bytes make the byte order visible: the low byte 0x08 goes first, so a pause is
  // 13, 0, 8, 7 and so on down to 1.
  const int64_t id = 0x0102030405060708;
  const Bytes id_bytes{8, 7, 6, 5, 4, 3, 2, 1};
  auto with = [](Bytes head, const Bytes& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  for (const Case& c : std::vector<Case>{
           {"gen-refresh-btn / ext-feeds-refresh", refresh_now_click(context), {0}},
           {"profile-signin-btn", sign_in_click(context), {7}},
           {"profile-cancel-signin", cancel_sign_in_click(context), {8}},
           {"profile-signout-btn", sign_out_click(context), {9}},
           {"custom-refresh-cat", reload_account_click(context), {11}},
           {"custom-submit-batch", subscribe_selected_click(context), {12}},
           {"custom-sub-pause on a paused row (Resume)", pause_or_resume_click(context, id, true),
            with({13, 1}, id_bytes)},
           {"custom-sub-pause on a running row (Pause)", pause_or_resume_click(context, id, false),
            with({13, 0}, id_bytes)},
           {"custom-sub-del", delete_subscription_click(context, id), with({14}, id_bytes)},
           {"a widget dot", show_wallpaper_click(context, "item-7"), {2, 'i', 't', 'e', 'm', '-', '7'}},
           {"a widget dot without an item id", show_wallpaper_click(context, ""), {2}},
       }) {
    // Stored the way a button keeps its callback, and fired twice.
    std::function<void()> fire = [click = c.click] { click.send(); };
    fire();
    fire();
    // Expecting exactly two messages relies on sent() not returning those of earlier cases again.
    EXPECT_EQ(sent(), (std::vector<Bytes>{c.sent, c.sent})) << c.button;
  }
}

TEST_F(CommandClicksTest, WithoutTheSharedContextNothingIsSent) {
  start();
  refresh_now_click(nullptr).send();
  show_wallpaper_click(nullptr, "item-7").send();
  EXPECT_TRUE(sent().empty());
}

}  // namespace
}  // namespace kivora::ui::components
