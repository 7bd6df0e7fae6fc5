#include "src/feeds/rss/xml_feed.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/core/deployment/deployment.h"

namespace kivora::rss {
namespace {

constexpr std::string_view kAddress = "https://news.example/feeds/main.xml";

XmlFeed read(std::string_view xml, std::string_view address = kAddress) {
  auto feed = read_xml_feed(xml, address, false);
  if (!feed) {
    ADD_FAILURE() << feed.error().to_string() << "\nin " << xml;
    return {};
  }
  return std::move(feed).take();
}

std::string error_of(std::string_view xml, bool strict = false) {
  auto feed = read_xml_feed(xml, kAddress, strict);
  return feed ? std::string("read") : feed.error().to_string();
}

// One RSS 2.0 item in a channel that declares the vocabularies feeds mix in.
std::string rss_with_item(std::string_view item) {
  return std::string(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<rss version=\"2.0\" xmlns:media=\"http://search.yahoo.com/mrss/\" "
             "xmlns:itunes=\"http://www.itunes.com/dtds/podcast-1.0.dtd\" xmlns:atom=\"http://www.w3.org/2005/Atom\" "
             "xmlns:content=\"http://purl.org/rss/1.0/modules/content/\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
             "<channel><title>News</title><item>") +
         std::string(item) + "</item></channel></rss>";
}

// The one item of a feed; a default item when there is none.
FeedItem only_item(const XmlFeed& feed) {
  EXPECT_EQ(feed.channel.items.size(), 1u);
  return feed.channel.items.empty() ? FeedItem{} : feed.channel.items.front();
}

std::string date_of(const FeedItem& item) {
  return item.date_published ? json::format_rfc3339(*item.date_published) : "none";
}

TEST(XmlFeedTest, Rss2) {
  XmlFeed feed = read(R"(<?xml version="1.0" encoding="UTF-8"?>
<rss version="2.0">
  <channel>
    <title>Daily &amp; Nightly</title>
    <link>https://news.example/</link>
    <description>All the &lt;b&gt;news&lt;/b&gt;</description>
    <language>en-gb</language>
    <image><title>logo</title><url>/logo.png</url><link>https://news.example/</link></image>
    <item>
      <title>First story</title>
      <link>https://news.example/1</link>
      <description><![CDATA[<p>It <em>happened</em>&nbsp;today.</p>]]></description>
      <guid isPermaLink="false">story-1</guid>
      <pubDate>Tue, 10 Jun 2003 04:00:00 GMT</pubDate>
      <enclosure url="https://img.example/1.jpg" length="1234" type="image/jpeg"/>
    </item>
    <item>
      <title>No picture</title>
      <link>https://news.example/2</link>
    </item>
  </channel>
</rss>)");
  EXPECT_EQ(feed.entries, 2u);
  EXPECT_EQ(feed.channel.title, "Daily & Nightly");
  EXPECT_EQ(feed.channel.description, "All the news");
  EXPECT_EQ(feed.channel.language, "en-gb");
  EXPECT_EQ(feed.channel.favicon, "https://news.example/logo.png");
  FeedItem item = only_item(feed);
  EXPECT_EQ(item.id, "story-1");
  EXPECT_EQ(item.title, "First story");
  EXPECT_EQ(item.content_text, "It happened today.");
  EXPECT_EQ(item.external_url, "https://news.example/1");
  EXPECT_EQ(date_of(item), "2003-06-10T04:00:00Z");
  EXPECT_EQ(item.image, "https://img.example/1.jpg");
  EXPECT_EQ(item.thumb_url, "");
  EXPECT_EQ(item.aspect_ratio, "");
  EXPECT_EQ(item.designer, "");
  EXPECT_TRUE(item.hotspots.empty());
}

TEST(XmlFeedTest, Rss091WithItsDoctype) {
  XmlFeed feed = read(R"(<?xml version="1.0" encoding="ISO-8859-1"?>
<!DOCTYPE rss PUBLIC "-//Netscape Communications//DTD RSS 0.91//EN"
  "http://my.netscape.com/publish/formats/rss-0.91.dtd">
<rss version="0.91"><channel><title>Old</title><language>fr</language>
<item><title>Caf)"
                      "\xe9"
                      R"(</title><link>https://old.example/a</link>
<description>&lt;img src="https://old.example/a.gif"&gt; words</description></item>
</channel></rss>)");
  FeedItem item = only_item(feed);
  EXPECT_EQ(item.title, "Caf\u00e9");
  EXPECT_EQ(item.image, "https://old.example/a.gif");
  EXPECT_EQ(item.id, "https://old.example/a");
  EXPECT_EQ(item.content_text, "words");
  EXPECT_EQ(feed.channel.language, "fr");
}

TEST(XmlFeedTest, RdfWithDublinCore) {
  XmlFeed feed = read(R"(<?xml version="1.0"?>
<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#" xmlns="http://purl.org/rss/1.0/"
         xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:content="http://purl.org/rss/1.0/modules/content/">
  <channel rdf:about="https://rdf.example/">
    <title>RDF news</title>
    <description>Semantic</description>
    <dc:language>de</dc:language>
    <items><rdf:Seq><rdf:li rdf:resource="https://rdf.example/1"/></rdf:Seq></items>
  </channel>
  <image rdf:about="https://rdf.example/logo.png"><url>https://rdf.example/logo.png</url></image>
  <item rdf:about="https://rdf.example/1">
    <title>One</title>
    <link>https://rdf.example/1</link>
    <dc:date>2024-05-01T10:00:00+02:00</dc:date>
    <content:encoded>&lt;p&gt;Body &lt;img src="/pics/1.png"&gt;&lt;/p&gt;</content:encoded>
  </item>
  <item rdf:about="https://rdf.example/2"><title>Two</title><dc:date>2024-05-02</dc:date></item>
</rdf:RDF>)");
  EXPECT_EQ(feed.entries, 2u);
  EXPECT_EQ(feed.channel.title, "RDF news");
  EXPECT_EQ(feed.channel.description, "Semantic");
  EXPECT_EQ(feed.channel.language, "de");
  EXPECT_EQ(feed.channel.favicon, "https://rdf.example/logo.png");
  FeedItem item = only_item(feed);
  EXPECT_EQ(item.id, "https://rdf.example/1");
  EXPECT_EQ(date_of(item), "2024-05-01T08:00:00Z");
  EXPECT_EQ(item.image, "https://news.example/pics/1.png");
  EXPECT_EQ(item.content_text, "Body");
}

TEST(XmlFeedTest, Atom10) {
  XmlFeed feed = read(R"(<?xml version="1.0" encoding="utf-8"?>
<feed xmlns="http://www.w3.org/2005/Atom" xml:lang="ja" xml:base="https://atom.example/blog/">
  <title type="html">Atom &lt;i&gt;feed&lt;/i&gt;</title>
  <subtitle>Plain &lt;b&gt; stays</subtitle>
  <icon>favicon.ico</icon>
  <logo>logo.png</logo>
  <entry>
    <title type="text">Less &lt;than&gt; more</title>
    <id>tag:atom.example,2024:1</id>
    <link href="posts/1"/>
    <link rel="enclosure" type="image/png" href="images/1.png"/>
    <published>2024-05-01T10:00:00Z</published>
    <updated>2024-05-03T10:00:00Z</updated>
    <summary type="html">&lt;p&gt;Short&lt;/p&gt;</summary>
    <content type="xhtml"><div xmlns="http://www.w3.org/1999/xhtml"><p>Long &amp; <b>rich</b></p></div></content>
  </entry>
  <entry xml:base="https://other.example/">
    <title>Only updated</title>
    <id>tag:atom.example,2024:2</id>
    <link rel="alternate" type="text/html" href="two"/>
    <link rel="self" href="ignored"/>
    <updated>2024-05-04T00:00:00-01:00</updated>
    <content type="xhtml"><div xmlns="http://www.w3.org/1999/xhtml"><p>Text <img src="pic.jpg"/> &lt;not a tag&gt;</p></div></content>
  </entry>
</feed>)");
  EXPECT_EQ(feed.channel.title, "Atom feed");
  EXPECT_EQ(feed.channel.description, "Plain <b> stays");
  EXPECT_EQ(feed.channel.favicon, "https://atom.example/blog/favicon.ico");
  EXPECT_EQ(feed.channel.language, "ja");
  ASSERT_EQ(feed.channel.items.size(), 2u);
  const FeedItem& first = feed.channel.items[0];
  EXPECT_EQ(first.id, "tag:atom.example,2024:1");
  EXPECT_EQ(first.title, "Less <than> more");
  EXPECT_EQ(first.external_url, "https://atom.example/blog/posts/1");
  EXPECT_EQ(first.image, "https://atom.example/blog/images/1.png");
  EXPECT_EQ(date_of(first), "2024-05-01T10:00:00Z");
  EXPECT_EQ(first.content_text, "Short");
  const FeedItem& second = feed.channel.items[1];
  EXPECT_EQ(second.external_url, "https://other.example/two");
  EXPECT_EQ(second.image, "https://other.example/pic.jpg");
  EXPECT_EQ(date_of(second), "2024-05-04T01:00:00Z");
  EXPECT_EQ(second.content_text, "Text <not a tag>");
}

TEST(XmlFeedTest, Atom03) {
  XmlFeed feed = read(R"(<?xml version="1.0"?>
<feed version="0.3" xmlns="http://purl.org/atom/ns#">
  <title>Old atom</title>
  <tagline>Since 2004</tagline>
  <entry>
    <title>Entry</title>
    <link rel="alternate" type="text/html" href="https://a03.example/e"/>
    <id>urn:a03:1</id>
    <issued>2004-01-02T03:04:05Z</issued>
    <modified>2004-02-02T03:04:05Z</modified>
    <content type="text/html" mode="escaped">&lt;img src="https://a03.example/e.jpg"&gt;Words</content>
  </entry>
</feed>)");
  EXPECT_EQ(feed.channel.title, "Old atom");
  EXPECT_EQ(feed.channel.description, "Since 2004");
  FeedItem item = only_item(feed);
  EXPECT_EQ(item.id, "urn:a03:1");
  EXPECT_EQ(item.external_url, "https://a03.example/e");
  EXPECT_EQ(date_of(item), "2004-01-02T03:04:05Z");
  EXPECT_EQ(item.image, "https://a03.example/e.jpg");
  EXPECT_EQ(item.content_text, "Words");
}

// Atom 0.3 says how a text is written with its mode: escaped (the default), base64, or xml
// (the markup inline, its text as it stands).
TEST(XmlFeedTest, Atom03TextModes) {
  struct Case {
    const char* title;
    const char* content;
    const char* want_title;
    const char* want_text;
  };
  const Case cases[] = {
      {R"(<title mode="base64">RW50cnkgVGl0bGU=</title>)", R"(<content>Words</content>)", "Entry Title", "Words"},
      {R"(<title>Plain</title>)",
       R"(<content type="text/html" mode="base64">PGI+Qm9sZDwvYj4gd29yZHM=
         </content>)",
       "Plain", "Bold words"},
      {R"(<title mode="escaped">A &amp;amp; B</title>)",
       R"(<content type="text/html" mode="escaped">&lt;p&gt;Esc&lt;/p&gt;</content>)", "A &amp; B", "Esc"},
      {R"(<title>X</title>)",
       R"(<content type="text/html" mode="xml"><div xmlns="http://www.w3.org/1999/xhtml"><p>In &lt;b&gt; line</p></div></content>)",
       "X", "In <b> line"},
      {R"(<title mode="base64">not base64!</title>)", R"(<content>W</content>)", "", "W"},
  };
  for (const Case& c : cases) {
    XmlFeed feed = read(std::string(R"(<?xml version="1.0"?>
<feed version="0.3" xmlns="http://purl.org/atom/ns#"><title>Old</title><entry><id>e</id>
<link rel="enclosure" type="image/png" href="https://a03.example/e.png"/>)") +
                        c.title + c.content + "</entry></feed>");
    FeedItem item = only_item(feed);
    EXPECT_EQ(item.title, c.want_title) << c.title;
    EXPECT_EQ(item.content_text, c.want_text) << c.content;
  }
}

// Atom 1.0 writes a text whose type is neither textual nor XML in base64, as feed readers read it.
TEST(XmlFeedTest, AtomOpaqueTypesAreBase64) {
  struct Case {
    const char* title;
    const char* want_title;
  };
  const Case cases[] = {
      {R"(<title type="application/octet-stream">PHA+RW50cnkgVGl0bGU8L3A+</title>)", "Entry Title"},
      {R"(<title type=" Application/Octet-Stream ">RW50cnkgVGl0bGU=</title>)", "Entry Title"},
      {R"(<title type="text/plain">RW50cnkgVGl0bGU=</title>)", "RW50cnkgVGl0bGU="},
      {R"(<title type="image/svg+xml">RW50cnkgVGl0bGU=</title>)", "RW50cnkgVGl0bGU="},
      {R"(<title type="application/xml; charset=utf-8">RW50cnkgVGl0bGU=</title>)", "RW50cnkgVGl0bGU="},
      {R"(<title type="text">RW50cnkgVGl0bGU=</title>)", "RW50cnkgVGl0bGU="},
      {R"(<title type="application/octet-stream" mode="escaped">RW50cnkgVGl0bGU=</title>)", "RW50cnkgVGl0bGU="},
      {R"(<title type="application/octet-stream">not base64!</title>)", ""},
  };
  for (const Case& c : cases) {
    XmlFeed feed = read(std::string(R"(<feed xmlns="http://www.w3.org/2005/Atom"><title>F</title><entry><id>e</id>
<link rel="enclosure" type="image/png" href="https://a10.example/e.png"/>)") +
                        c.title + "</entry></feed>");
    EXPECT_EQ(only_item(feed).title, c.want_title) << c.title;
  }
}

TEST(XmlFeedTest, WhereTheImageComesFrom) {
  struct Case {
    const char* name;
    const char* item;
    const char* image;
    const char* thumb;
  };
  const Case cases[] = {
      {"media content", R"(<media:content url="https://i.example/m.jpg" medium="image"/>)", "https://i.example/m.jpg",
       ""},
      {"media content without type or medium", R"(<media:content url="https://i.example/m"/>)", "https://i.example/m",
       ""},
      {"the widest media content",
       R"(<media:content url="https://i.example/s.jpg" width="320" type="image/jpeg"/>
          <media:content url="https://i.example/l.jpg" width="1920" type="image/jpeg"/>
          <media:content url="https://i.example/m.jpg" width="640" type="image/jpeg"/>)",
       "https://i.example/l.jpg", ""},
      {"media content with its thumbnail",
       R"(<media:content url="https://i.example/big.jpg" type="image/jpeg"><media:thumbnail url="https://i.example/t.jpg"/></media:content>)",
       "https://i.example/big.jpg", "https://i.example/t.jpg"},
      {"video content leaves the thumbnail",
       R"(<media:content url="https://v.example/a.mp4" medium="video"/><media:thumbnail url="https://i.example/t.jpg"/>)",
       "https://i.example/t.jpg", ""},
      {"media group",
       R"(<media:group><media:content url="https://v.example/v" type="application/x-shockwave-flash"/>
          <media:thumbnail url="https://i.example/hq.jpg" width="480"/></media:group>)",
       "https://i.example/hq.jpg", ""},
      {"media group content before its thumbnail",
       R"(<media:group><media:content url="https://i.example/g.jpg" medium="image"/><media:thumbnail url="https://i.example/gt.jpg"/></media:group>)",
       "https://i.example/g.jpg", "https://i.example/gt.jpg"},
      {"media before the enclosure",
       R"(<enclosure url="https://i.example/e.jpg" type="image/jpeg"/><media:thumbnail url="https://i.example/t.jpg"/>)",
       "https://i.example/t.jpg", ""},
      {"enclosure of an image type",
       R"(<enclosure url="https://a.example/a.mp3" type="audio/mpeg"/><enclosure url="https://i.example/e.png" type="image/png"/>)",
       "https://i.example/e.png", ""},
      {"enclosure without a type, named like a picture", R"(<enclosure url="https://i.example/e.webp?x=1"/>)",
       "https://i.example/e.webp?x=1", ""},
      {"enclosure before itunes:image",
       R"(<itunes:image href="https://i.example/it.jpg"/><enclosure url="https://i.example/e.jpg" type="image/jpeg"/>)",
       "https://i.example/e.jpg", ""},
      {"itunes:image",
       R"(<itunes:image href="https://i.example/it.jpg"/><enclosure url="https://a.example/a.mp3" type="audio/mpeg"/>)",
       "https://i.example/it.jpg", ""},
      {"Atom enclosure link",
       R"(<atom:link rel="enclosure" type="image/jpeg" href="https://i.example/al.jpg"/><description>&lt;img src="https://i.example/d.jpg"&gt;</description>)",
       "https://i.example/al.jpg", ""},
      {"content before description",
       R"(<description>&lt;img src="https://i.example/d.jpg"&gt;</description><content:encoded><![CDATA[<img src="https://i.example/c.jpg">]]></content:encoded>)",
       "https://i.example/c.jpg", ""},
      {"description", R"(<description>&lt;img src="https://i.example/d.jpg"&gt;</description>)",
       "https://i.example/d.jpg", ""},
      {"data and script addresses are no image",
       R"(<media:content url="data:image/png;base64,AAAA" medium="image"/><description>&lt;img src="javascript:go"&gt;&lt;img src="ok.jpg"&gt;</description>)",
       "https://news.example/feeds/ok.jpg", ""},
      {"no image at all", R"(<description>words</description>)", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    XmlFeed feed = read(rss_with_item(std::string("<guid>g</guid>") + c.item));
    if (std::string_view(c.image).empty()) {
      EXPECT_TRUE(feed.channel.items.empty());
      continue;
    }
    FeedItem item = only_item(feed);
    EXPECT_EQ(item.image, c.image);
    EXPECT_EQ(item.thumb_url, c.thumb);
  }
}

TEST(XmlFeedTest, ServiceImagesAreKeptAsPaths) {
  std::string host(deployment::service_hosts[0]);
  XmlFeed feed = read(rss_with_item("<media:content medium=\"image\" url=\"https://" + host +
                                    "/images/a.jpg?s=1\"><media:thumbnail url=\"https://" + host +
                                    "/images/t.jpg\"/></media:content>"));
  FeedItem item = only_item(feed);
  EXPECT_EQ(item.image, "/images/a.jpg");
  EXPECT_EQ(item.thumb_url, "/images/t.jpg");
  EXPECT_EQ(item.id, "https://" + host + "/images/a.jpg?s=1");
}

TEST(XmlFeedTest, NamespacesAreMatchedByUri) {
  XmlFeed feed = read(R"(<rss version="2.0" xmlns:m="http://search.yahoo.com/mrss/" xmlns:media="urn:not-media"
      xmlns:x="http://purl.org/dc/elements/1.1/" xmlns:dc="urn:not-dc">
    <channel><item><guid>g</guid>
      <media:content url="https://i.example/wrong.jpg" medium="image"/>
      <m:content url="https://i.example/right.jpg" medium="image"/>
      <dc:date>2001-01-01</dc:date>
      <x:date>2002-02-02</x:date>
    </item></channel></rss>)");
  FeedItem item = only_item(feed);
  EXPECT_EQ(item.image, "https://i.example/right.jpg");
  EXPECT_EQ(date_of(item), "2002-02-02T00:00:00Z");

  // Atom elements count only in Atom's namespace.
  XmlFeed atom = read(R"(<feed xmlns="http://www.w3.org/2005/Atom" xmlns:o="urn:other">
    <entry><o:link rel="enclosure" type="image/png" href="https://i.example/o.png"/>
      <link rel="enclosure" type="image/png" href="https://i.example/a.png"/></entry></feed>)");
  EXPECT_EQ(only_item(atom).image, "https://i.example/a.png");
}

TEST(XmlFeedTest, RelativeAddresses) {
  XmlFeed feed = read(R"(<rss version="2.0" xmlns:media="http://search.yahoo.com/mrss/">
    <channel xml:base="https://base.example/dir/">
      <item><link>article</link><enclosure url="../pics/a.jpg" type="image/jpeg"/></item>
      <item xml:base="/other/"><link>b</link><media:thumbnail url="//cdn.example/b.jpg"/></item>
      <item><link>https://abs.example/c</link><description>&lt;img src="c%20d.jpg"&gt;&lt;img src="e f.jpg"&gt;</description></item>
      <item xml:base="mailto:x@y.example"><enclosure url="d.jpg" type="image/jpeg"/></item>
    </channel></rss>)");
  ASSERT_EQ(feed.channel.items.size(), 4u);
  EXPECT_EQ(feed.channel.items[0].external_url, "https://base.example/dir/article");
  EXPECT_EQ(feed.channel.items[0].image, "https://base.example/pics/a.jpg");
  EXPECT_EQ(feed.channel.items[1].external_url, "https://base.example/other/b");
  EXPECT_EQ(feed.channel.items[1].image, "https://cdn.example/b.jpg");
  EXPECT_EQ(feed.channel.items[2].image, "https://base.example/dir/c%20d.jpg");
  // A base that is no web address is passed over.
  EXPECT_EQ(feed.channel.items[3].image, "https://base.example/dir/d.jpg");

  // Without the feed's address, relative addresses lead nowhere.
  XmlFeed unplaced = read(rss_with_item("<enclosure url=\"a.jpg\" type=\"image/jpeg\"/>"), "");
  EXPECT_TRUE(unplaced.channel.items.empty());
  EXPECT_EQ(unplaced.entries, 1u);
  XmlFeed relative_to_feed = read(rss_with_item("<enclosure url=\"/a.jpg\" type=\"image/jpeg\"/>"));
  EXPECT_EQ(only_item(relative_to_feed).image, "https://news.example/a.jpg");
}

TEST(XmlFeedTest, TitlesAndTextsAsPlainText) {
  struct Case {
    const char* name;
    const char* item;
    const char* title;
    const char* text;
  };
  const Case cases[] = {
      {"escaped HTML", "<title>&lt;b&gt;Bold&lt;/b&gt; &amp;amp; more</title>", "Bold & more", ""},
      {"CDATA", "<title><![CDATA[<em>Big</em> &amp; <i>small</i>]]></title>", "Big & small", ""},
      {"character references", "<title>&#233;t&#xE9; &#8212; &#x1F600;</title>", "\u00e9t\u00e9 \u2014 \U0001F600", ""},
      {"HTML entities inside CDATA", "<title><![CDATA[Caf&eacute;&nbsp;&hellip;]]></title>", "Caf\u00e9 \u2026", ""},
      {"white space", "<title>\n  Two\n\t lines  </title>", "Two lines", ""},
      {"elements inside the description", "<title>t</title><description><p>One</p><p>Two <b>bold</b></p></description>",
       "t", "One Two bold"},
      {"description before content",
       "<description>Short</description><content:encoded>&lt;p&gt;Long&lt;/p&gt;</content:encoded>", "", "Short"},
      {"content when the description is empty",
       "<description>  </description><content:encoded>&lt;p&gt;Long&lt;/p&gt;</content:encoded>", "", "Long"},
      {"Atom text is not HTML", "<atom:title type=\"text\">a &lt;b&gt; c</atom:title>", "a <b> c", ""},
      {"Atom XHTML",
       "<atom:summary type=\"xhtml\"><div xmlns=\"http://www.w3.org/1999/xhtml\">x<br/>y</div></atom:summary>", "",
       "x y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FeedItem item = only_item(
        read(rss_with_item(std::string(c.item) + "<guid>g</guid><media:thumbnail url=\"https://i.example/a.jpg\"/>")));
    EXPECT_EQ(item.title, c.title);
    EXPECT_EQ(item.content_text, c.text);
  }
}

TEST(XmlFeedTest, TitlesAndTextsAreCut) {
  std::string long_title(401, 'a');
  std::string long_text;
  for (int i = 0; i < 700; ++i) long_text += "\u00e9 ";
  FeedItem item = only_item(read(rss_with_item("<title>" + long_title + "</title><description>" + long_text +
                                               "</description><media:thumbnail url=\"https://i.example/a.jpg\"/>")));
  EXPECT_EQ(item.title, std::string(400, 'a') + "\u2026");
  std::string expected_text;
  for (int i = 0; i < 600; ++i) expected_text += "\u00e9 ";
  EXPECT_EQ(item.content_text, expected_text + "\u2026");

  FeedItem exact = only_item(read(
      rss_with_item("<title>" + std::string(400, 'b') + "</title><media:thumbnail url=\"https://i.example/a.jpg\"/>")));
  EXPECT_EQ(exact.title, std::string(400, 'b'));
}

TEST(XmlFeedTest, IdsAndDates) {
  struct Case {
    const char* name;
    const char* item;
    const char* id;
    const char* external_url;
    const char* date;
  };
  const Case cases[] = {
      {"guid", "<guid> g-1 </guid><link>https://n.example/1</link><pubDate>Sun, 05 May 2024 10:00:00 +0000</pubDate>",
       "g-1", "https://n.example/1", "2024-05-05T10:00:00Z"},
      {"permalink guid", "<guid>https://n.example/p</guid>", "https://n.example/p", "https://n.example/p", "none"},
      {"guid that is no permalink", "<guid isPermaLink=\"false\">https://n.example/p</guid>", "https://n.example/p", "",
       "none"},
      {"Atom id", "<atom:id>urn:x</atom:id><atom:link href=\"https://n.example/a\"/>", "urn:x", "https://n.example/a",
       "none"},
      {"link", "<link>https://n.example/l</link>", "https://n.example/l", "https://n.example/l", "none"},
      {"image", "", "https://i.example/a.jpg", "", "none"},
      {"pubDate before dc:date", "<dc:date>2020-01-01</dc:date><pubDate>Sun, 05 May 2024 10:00:00 GMT</pubDate>",
       "https://i.example/a.jpg", "", "2024-05-05T10:00:00Z"},
      {"dc:date when pubDate is unreadable", "<pubDate>soon</pubDate><dc:date>2020-01-01T12:00Z</dc:date>",
       "https://i.example/a.jpg", "", "2020-01-01T12:00:00Z"},
      {"published before updated",
       "<atom:updated>2021-01-01T00:00:00Z</atom:updated><atom:published>2020-06-01T00:00:00Z</atom:published>",
       "https://i.example/a.jpg", "", "2020-06-01T00:00:00Z"},
      {"updated", "<atom:updated>2021-01-01T00:00:00Z</atom:updated>", "https://i.example/a.jpg", "",
       "2021-01-01T00:00:00Z"},
      {"RFC 822 in an Atom date", "<atom:updated>Fri, 01 Jan 2021 00:00:00 GMT</atom:updated>",
       "https://i.example/a.jpg", "", "2021-01-01T00:00:00Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FeedItem item =
        only_item(read(rss_with_item(std::string(c.item) + "<media:thumbnail url=\"https://i.example/a.jpg\"/>")));
    EXPECT_EQ(item.id, c.id);
    EXPECT_EQ(item.external_url, c.external_url);
    EXPECT_EQ(date_of(item), c.date);
  }
}

TEST(XmlFeedTest, Errors) {
  struct Case {
    const char* name;
    std::string xml;
    const char* error;
  };
  const Case cases[] = {
      {"empty", "", "empty feed response"},
      {"mark and white space", "\xEF\xBB\xBF \r\n\t ", "empty feed response"},
      {"unclosed tags", "<rss><channel><item><title>t</item></channel></rss>",
       "invalid JSON or XML feed: Opening and ending tag mismatch: title line 1 and item at line 1 column 36"},
      {"cut short", "<rss><channel><item>",
       "invalid JSON or XML feed: Extra content at the end of the document at line 1 column 21"},
      {"not XML", "<<<>>>", "invalid JSON or XML feed: StartTag: invalid element name at line 1 column 2"},
      {"undeclared entity", "<rss><channel><title>a&nbsp;b</title></channel></rss>",
       "invalid JSON or XML feed: Entity 'nbsp' not defined at line 1 column 29"},
      {"unknown encoding", "<?xml version=\"1.0\" encoding=\"x-unknown\"?><rss/>",
       "invalid JSON or XML feed: Unsupported encoding x-unknown at line 1 column 41"},
      {"content after the root", "<rss><channel></channel></rss><rss/>",
       "invalid JSON or XML feed: Extra content at the end of the document at line 1 column 31"},
      {"another kind of XML", "<html><body><img src=\"a.jpg\"/></body></html>",
       "not an RSS, RDF or Atom feed: the root element is <html>"},
      {"Atom's root outside its namespace", "<feed><entry/></feed>",
       "not an RSS, RDF or Atom feed: the root element is <feed>"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(c.xml), c.error) << c.name;
}

TEST(XmlFeedTest, BrokenFeedsThatAreStillRead) {
  struct Case {
    const char* name;
    std::string xml;
    const char* title;
  };
  const Case cases[] = {
      {"Windows-1252 bytes declared as UTF-8",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss><channel><title>\x93"
       "Caf\xe9\x94 \xc3\xa9</title></channel></rss>",
       "\u201cCaf\u00e9\u201d \u00e9"},
      {"Latin-1 without a declaration", "<rss><channel><title>na\xefve</title></channel></rss>", "na\u00efve"},
      {"Windows-1252 declared",
       "<?xml version=\"1.0\" encoding=\"windows-1252\"?><rss><channel><title>\x80 \xe9</title></channel></rss>",
       "\u20ac \u00e9"},
      {"control characters",
       "<rss><channel><title>a\x0b b\x1f\x08"
       "c</title></channel></rss>",
       "a bc"},
      {"white space before the declaration",
       "\n\n  <?xml version=\"1.0\"?><rss><channel><title>t</title></channel></rss>", "t"},
      {"byte-order mark", "\xEF\xBB\xBF<?xml version=\"1.0\"?><rss><channel><title>t</title></channel></rss>", "t"},
      {"a declared entity is left out",
       "<!DOCTYPE rss [<!ENTITY nbsp \"&#160;\">]><rss><channel><title>a&nbsp;b</title></channel></rss>", "ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    XmlFeed feed = read(c.xml);
    EXPECT_EQ(feed.channel.title, c.title);
  }
}

TEST(XmlFeedTest, FeedsWithoutImages) {
  std::string no_images = rss_with_item("<title>words only</title>");
  auto strict = read_xml_feed(no_images, kAddress, true);
  ASSERT_FALSE(strict);
  EXPECT_NE(strict.error().kind<NoImages>(), nullptr);
  EXPECT_NE(base::Error(strict.error()).context("import").kind<NoImages>(), nullptr);

  XmlFeed lenient = read(no_images);
  EXPECT_EQ(lenient.entries, 1u);
  EXPECT_TRUE(lenient.channel.items.empty());
  EXPECT_EQ(lenient.channel.title, "News");

  // No entries at all is no such failure.
  auto empty_channel = read_xml_feed("<rss><channel><title>t</title></channel></rss>", kAddress, true);
  ASSERT_TRUE(empty_channel);
  EXPECT_EQ(empty_channel->entries, 0u);

  // Other errors carry no such kind.
  auto broken = read_xml_feed("<rss>", kAddress, true);
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().kind<NoImages>(), nullptr);
}

// Gives a document in pieces of a few bytes, or fails after them.
class PiecewiseSource : public ByteSource {
 public:
  PiecewiseSource(std::string_view bytes, size_t piece, bool fail_at_end = false)
      : rest_(bytes), piece_(piece), fail_at_end_(fail_at_end) {}

  base::Result<std::string_view> next() override {
    if (rest_.empty() && fail_at_end_) return base::Error("connection reset");
    std::string_view chunk = rest_.substr(0, piece_);
    rest_.remove_prefix(chunk.size());
    return chunk;
  }

 private:
  std::string_view rest_;
  size_t piece_;
  bool fail_at_end_;
};

TEST(XmlFeedTest, ReadsTheSameInAnyPieces) {
  std::string xml = "\xEF\xBB\xBF\n" + rss_with_item(
                                           "<title>caf\xe9 \xe2\x80\x94 \xf0\x9f\x98\x80</title><guid>g</guid>"
                                           "<media:thumbnail url=\"https://i.example/a.jpg\"/>");
  XmlFeed whole = read(xml);
  for (size_t piece : {1, 2, 3, 5, 1000}) {
    PiecewiseSource source(xml, piece);
    auto feed = read_xml_feed(source, kAddress, false);
    ASSERT_TRUE(feed) << feed.error().to_string();
    EXPECT_EQ(feed->channel, whole.channel) << piece;
  }
  EXPECT_EQ(whole.channel.items.at(0).title, "caf\u00e9 \u2014 \U0001F600");

  std::string cut_short = xml.substr(0, 200);
  PiecewiseSource failing(cut_short, 7, true);
  auto failed = read_xml_feed(failing, kAddress, false);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().to_string(), "connection reset");
}

}  // namespace
}  // namespace kivora::rss
