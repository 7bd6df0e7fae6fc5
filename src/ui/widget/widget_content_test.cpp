/*
 * Checks the widget's texts and click rules on plain values, without a window or a running app.
 * The first two tests fill a WidgetContent by hand and ask for its headline, click target and meta
 * line. The last one starts a step earlier, from an app view, and follows it through
 * widget_content into the meta line.
 */
#include "src/ui/widget/widget_content.h"

#include <gtest/gtest.h>

namespace kivora::ui::widget {
namespace {

TEST(WidgetContentTest, HeadlineAndItsClick) {
  struct Case {
    bool has_current;
    bool has_link;
    bool fetching;
    bool needs_designer;
    uint8_t language;
    const char* headline;
    bool opens_article;
    bool opens_settings;
  };
  // The rows pin down precedence. The first sets every flag, and the current item still beats both
  // empty states; the third sets fetching and needs_designer together, and the missing designer
  // wins.
  const Case cases[] = {
      {true, true, true, true, 0, "Lake at dawn", true, false},
      {true, false, false, false, 0, "Lake at dawn", false, false},
      {false, false, true, true, 0, "Pick a designer in Settings", false, true},
      {false, false, true, false, 0, "Fetching wallpapers…", false, false},
      {false, false, false, false, 0, "No wallpapers yet", false, false},
      {false, false, false, false, 1, "暂无壁纸", false, false},
      {false, false, false, true, 2, "設定でデザイナーを選んでください", false, true},
  };
  for (const Case& c : cases) {
    WidgetContent content;
    content.has_current = c.has_current;
    content.has_link = c.has_link;
    content.fetching = c.fetching;
    content.needs_designer = c.needs_designer;
    content.language = c.language;
    content.title = "Lake at dawn";
    EXPECT_EQ(headline_text(content).view(), c.headline);
    EXPECT_EQ(headline_opens_article(content), c.opens_article) << c.headline;
    EXPECT_EQ(headline_opens_settings(content), c.opens_settings) << c.headline;
  }
}

TEST(WidgetContentTest, MetaLine) {
  WidgetContent content;
  content.meta_primary = "Bled";
  content.meta_secondary = "05-01 10:30";
  // Both meta fields are filled already, yet has_current is still false, so neither is shown.
  EXPECT_EQ(meta_text(content), "kivora");
  content.has_current = true;
  EXPECT_EQ(meta_text(content), "Bled · 05-01 10:30");
  content.meta_secondary = "";
  EXPECT_EQ(meta_text(content), "Bled");
}

TEST(WidgetContentTest, ReadsTheWallpaperRecord) {
  app::CurrentWallpaperView view;
  view.has_current = true;
  view.link_is_web = true;
  view.current_strip_index = 1;
  view.title = "Title";
  view.source_label = "Daily";
  view.image_title = "Bled";
  // content_text stays empty, so the summary must fall back to this description.
  view.image_content = "About the picture";
  view.published_local = "05-01 10:30";
  app::StripEntry first;
  first.key = "a";
  first.title = "A";
  first.thumbnail_path = "/a.jpg";
  app::StripEntry second;
  second.key = "b";
  // widget_content does not read this flag: the expected index 1 comes from current_strip_index.
  second.is_current = true;
  view.strip = {first, second};
  const WidgetContent content = widget_content(view);
  EXPECT_TRUE(content.has_link);
  EXPECT_EQ(content.current_index, 1);
  EXPECT_EQ(content.label.view(), "Daily");
  EXPECT_EQ(content.summary.view(), "About the picture");
  EXPECT_EQ(meta_text(content), "Bled · 05-01 10:30");
  ASSERT_EQ(content.recent_items.size(), 2u);
  EXPECT_EQ(content.recent_items[0].id.view(), "a");
  EXPECT_EQ(content.recent_items[0].image_path.view(), "/a.jpg");
}

}  // namespace
}  // namespace kivora::ui::widget
