#include "host/shell/tray_icon.h"

#include <gtest/gtest.h>

#include "host/shell/tray_popup.h"
#include "host/win/x11_test_support.h"

// Fontconfig, under the menu's text rendering, keeps its configuration for the life of the
// process and never frees it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace host::shell {
namespace {

TEST(TrayIconTest, WithoutATrayHostTheIconFails) {
  auto server = host::win::testing::PrivateXServer::start();
  ASSERT_TRUE(server);
  auto icon = TrayIcon::create({PixelBuffer{1, 1, 4, {0, 0, 0, 255}}, "kivora", nullptr});
  ASSERT_FALSE(icon);
  EXPECT_EQ(icon.error().outermost(), "no system tray");
}

TEST(TrayPopupTest, OnlyEnabledItemsCanBeHit) {
  tray_detail::Popup popup({{.label = "One", .id = 512},
                            {.label = "Two", .id = 513, .enabled = false},
                            {.separator = true},
                            {.label = "Three", .id = 514, .checked = true}});
  // Rows of 26 pixels inside a one-pixel frame, the separator 9 high.
  EXPECT_EQ(popup.height(), 1 + 26 + 26 + 9 + 26 + 1);
  EXPECT_EQ(popup.item_at(10, 1), 0);
  EXPECT_EQ(popup.item_at(10, 26), 0);
  EXPECT_EQ(popup.item_at(10, 27), -1);       // disabled
  EXPECT_EQ(popup.item_at(10, 1 + 52 + 4), -1);  // separator
  EXPECT_EQ(popup.item_at(10, 1 + 52 + 9), 3);
  EXPECT_EQ(popup.item_at(0, 10), -1);           // the frame
  EXPECT_EQ(popup.item_at(10, popup.height()), -1);
  EXPECT_EQ(popup.draw(0).size(), static_cast<size_t>(popup.width()) * popup.height());
}

TEST(TrayPopupTest, IconKeepsOpaqueColoursAndShowsTheBackgroundThroughTransparency) {
  PixelBuffer image{2, 1, 4, {255, 0, 0, 255, 0, 0, 255, 0}};
  // Halved: the transparent pixel lends no colour, only coverage.
  EXPECT_EQ(tray_detail::icon_pixels(image, 1, 1, 0x000000), (std::vector<uint32_t>{0x7F0000}));
  // A slot taller than wide keeps the icon square, centred on the background.
  PixelBuffer opaque{1, 1, 4, {255, 0, 0, 255}};
  EXPECT_EQ(tray_detail::icon_pixels(opaque, 1, 3, 0x00FF00), (std::vector<uint32_t>{0x00FF00, 0xFF0000, 0x00FF00}));
}

}  // namespace
}  // namespace host::shell
