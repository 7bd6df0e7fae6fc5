#include "src/feeds/rss/html_text.h"

#include <gtest/gtest.h>

#include <string>

namespace kivora::rss {
namespace {

TEST(HtmlTextTest, MarkupBecomesOneLineOfText) {
  struct Case {
    const char* html;
    const char* text;
  };
  const Case cases[] = {
      {"<p>Hello <b>big</b> world</p><p>Second</p>", "Hello big world Second"},
      {"Hel<b>lo</b>", "Hello"},
      {"line<br>break<br/>twice", "line break twice"},
      {"  lots \n\t of   space  ", "lots of space"},
      {"a &amp; b &lt;c&gt; &quot;d&quot; &apos;e&apos;", "a & b <c> \"d\" 'e'"},
      {"caf&eacute; &mdash; &hellip; &euro;", "caf\u00e9 \u2014 \u2026 \u20ac"},
      {"&#233;&#xE9;&#X2014;", "\u00e9\u00e9\u2014"},
      {"&#0; &#xD800; &#x110000;", "\ufffd \ufffd \ufffd"},
      {"no&nbsp;break&nbsp;&nbsp;here", "no break here"},
      {"AT&T and &unknown; and & alone", "AT&T and &unknown; and & alone"},
      {"1 < 2 and 3 > 2", "1 < 2 and 3 > 2"},
      {"a<!-- hidden <b>comment</b> -->b", "ab"},
      {"x<script>var a = '<p>';</script>y<style>p { }</style>z", "xyz"},
      {"<SCRIPT>alert(1)</Script >shown", "shown"},
      {"<a href=\"x\" title='a > b'>link</a> text", "link text"},
      {"<?xml version=\"1.0\"?><div>doc</div>", "doc"},
      {"unclosed <b", "unclosed"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(digest_html(c.html, 100).text, c.text) << c.html;
}

TEST(HtmlTextTest, FirstPicture) {
  struct Case {
    const char* html;
    const char* image;
  };
  const Case cases[] = {
      {"<p>x<img src=\"a.jpg\"><img src=\"b.jpg\"></p>", "a.jpg"},
      {"<IMG SRC='https://x.example/a.jpg?w=1&amp;h=2' alt=\"\">", "https://x.example/a.jpg?w=1&h=2"},
      {"<img src=plain.png>", "plain.png"},
      {"<img alt=\"none\"><img data-src=\"lazy.jpg\"><img src=\"  real.jpg  \">", "real.jpg"},
      {"<img src=\"counter.gif\" width=\"1\" height=\"1\"><img src=\"photo.jpg\">", "photo.jpg"},
      {"<!-- <img src=\"commented.jpg\"> --><script>'<img src=\"s.jpg\">'</script>", ""},
      {"<img src=\"data:image/gif;base64,R0lG\"><img src=\"javascript:x()\"><img src=\"HTTPS://x.example/b.png\">",
       "HTTPS://x.example/b.png"},
      {"<img src=\"/rooted/c.jpg?a=b:c\">", "/rooted/c.jpg?a=b:c"},
      {"text only", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(digest_html(c.html, 100).first_image, c.image) << c.html;
  EXPECT_EQ(digest_html("<img src=\"a.jpg\">", 100, false).first_image, "");
}

TEST(HtmlTextTest, CutToTheLimitWithAnEllipsis) {
  EXPECT_EQ(digest_html("<p>abcd</p>", 3).text, "abc\u2026");
  EXPECT_EQ(digest_html("<p>abc</p>  ", 3).text, "abc");
  EXPECT_EQ(digest_html("ab <b>c</b>", 3).text, "ab \u2026");
  EXPECT_EQ(digest_html("&eacute;&eacute;&eacute;&eacute;", 2).text, "\u00e9\u00e9\u2026");
  // The picture after the cut is still found.
  HtmlDigest long_text = digest_html(std::string(5000, 'x') + "<img src=\"late.jpg\">", 10);
  EXPECT_EQ(long_text.text, "xxxxxxxxxx\u2026");
  EXPECT_EQ(long_text.first_image, "late.jpg");
}

TEST(HtmlTextTest, PlainTextKeepsMarkup) {
  EXPECT_EQ(plain_text("  a <b>  &amp; \n c ", 100), "a <b> &amp; c");
  EXPECT_EQ(plain_text("\u4e00\u4e8c\u4e09", 2), "\u4e00\u4e8c\u2026");
}

}  // namespace
}  // namespace kivora::rss
