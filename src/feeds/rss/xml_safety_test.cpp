// Documents from outside that try to make the reader read files, reach the network or use
// memory out of all proportion to their size.

#include <gtest/gtest.h>
#include <httplib.h>
#include <libxml/xmlmemory.h>
#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <fmt/format.h>
#include <time.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>

#include "base/testing/temp_dir.h"
#include "src/feeds/rss/xml_feed.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the sanitizer by a macro and Clang through __has_feature. The __has_feature test
// sits in an #if of its own because a preprocessor that lacks it could not parse the expression,
// even after a defined() check on the same line.
#define RSS_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RSS_TEST_ASAN 1
#endif
#endif
#ifdef RSS_TEST_ASAN
// Part of the sanitizers' run time (g++ ships no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace kivora::rss {
namespace {

constexpr size_t kMiB = 1024 * 1024;

// Counts the bytes libxml2 holds, and the most it held since a mark. Installed before main, so
// before any other use of libxml2 in this program.
class LibxmlMemory {
 public:
  // Lowers the peak to what is held now. Take held() just before and hand it to peak_since(): with
  // 5 MiB held at the mark and 7 MiB at the highest, the result is 2 MiB.
  static void mark() { peak_ = held_.load(); }
  // The most held since the mark, beyond what was held at it.
  static size_t peak_since(size_t at_mark) { return peak_.load() - std::min(peak_.load(), at_mark); }
  static size_t held() { return held_.load(); }

  // The four functions go in together because they share one block layout: release() and resize()
  // step back over a header that only allocate() and resize() write, so a pointer from plain
  // malloc must not reach them.
  static bool install() { return xmlMemSetup(&release, &allocate, &resize, &duplicate) == 0; }

 private:
  // Each block carries its size in front of it.
  static constexpr size_t kHeader = alignof(std::max_align_t);

  // Raises the held count, then the peak if the new count passes it. A failed exchange reloads
  // `seen`, so the loop ends as soon as this thread has stored its value or another has stored one
  // at least as high.
  static void grow(size_t bytes) {
    size_t now = held_.fetch_add(bytes) + bytes;
    size_t seen = peak_.load();
    while (now > seen && !peak_.compare_exchange_weak(seen, now)) {
    }
  }
  // Hands out the address just past the header. As the header is as long as the strictest
  // fundamental alignment, that address is aligned as well as the one malloc gave.
  static void* allocate(size_t size) {
    auto* block = static_cast<char*>(std::malloc(size + kHeader));
    if (block == nullptr) return nullptr;
    std::memcpy(block, &size, sizeof size);
    grow(size);
    return block + kHeader;
  }
  static void release(void* memory) {
    // Freeing null must do nothing, as with free(); stepping back from it would give a bad
    // address.
    if (memory == nullptr) return;
    char* block = static_cast<char*>(memory) - kHeader;
    size_t size;
    std::memcpy(&size, block, sizeof size);
    held_ -= size;
    std::free(block);
  }
  // When realloc fails, the old block stays valid with its header and its share of the count
  // unchanged, as callers of realloc expect.
  static void* resize(void* memory, size_t size) {
    if (memory == nullptr) return allocate(size);
    char* block = static_cast<char*>(memory) - kHeader;
    size_t old_size;
    // Read before realloc, which may free the old block.
    std::memcpy(&old_size, block, sizeof old_size);
    auto* moved = static_cast<char*>(std::realloc(block, size + kHeader));
    if (moved == nullptr) return nullptr;
    std::memcpy(moved, &size, sizeof size);
    // The old size goes before the new one is added, so growing a block from 100 to 150 bytes
    // counts as 150 at the peak, not 250.
    held_ -= old_size;
    grow(size);
    return moved + kHeader;
  }
  // Goes through allocate() so that the copy has the header release() will look for.
  static char* duplicate(const char* text) {
    size_t size = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(allocate(size));
    if (copy != nullptr) std::memcpy(copy, text, size);
    return copy;
  }

  // Both counters have constant initializers, so they are ready before the dynamic initializer of
  // libxml_memory_counted runs.
  static inline std::atomic<size_t> held_{0};
  static inline std::atomic<size_t> peak_{0};
};

const bool libxml_memory_counted = LibxmlMemory::install();

// All the heap the program holds.
size_t heap_in_use() {
#ifdef RSS_TEST_ASAN
  // The sanitizer puts its own allocator in place of malloc, so glibc's figures would not describe
  // the heap here.
  return __sanitizer_get_current_allocated_bytes();
#else
  struct mallinfo2 info = mallinfo2();
  // Blocks large enough for malloc to map separately are counted in hblkhd and not in uordblks;
  // without the sum, big buffers would go unseen.
  return info.uordblks + info.hblkhd;
#endif
}

// Joins the texts of the feed and its items into one string, so that a single search finds
// expanded entity text in whichever of these fields it ended up.
std::string every_text(const XmlFeed& feed) {
  std::string all = feed.channel.title.value_or("") + feed.channel.description.value_or("");
  for (const FeedItem& item : feed.channel.items) {
    all += item.id + item.title + item.content_text + item.external_url + item.image + item.thumb_url;
  }
  return all;
}

struct Outcome {
  std::string text_or_error;
  size_t libxml_peak;
};

// Reads a document and reports what came of it, along with the most libxml2 held beyond what it
// held at the start. An error becomes text too, so callers can search both results alike.
Outcome read_metered(std::string_view xml) {
  size_t at_mark = LibxmlMemory::held();
  LibxmlMemory::mark();
  auto feed = read_xml_feed(xml, "https://x.example/feed.xml", false);
  return Outcome{feed ? every_text(*feed) : "error: " + feed.error().to_string(), LibxmlMemory::peak_since(at_mark)};
}

// Builds nested entities, each level naming the one below ten times. &lol9; therefore stands for
// 10^9 copies of the lol0 text, from a document of about a kilobyte.
std::string laughs(std::string_view use) {
  std::string entities = "<!ENTITY lol0 \"lollollollollollollollollollol\">";
  for (int level = 1; level <= 9; ++level) {
    entities += "<!ENTITY lol" + std::to_string(level) + " \"";
    for (int i = 0; i < 10; ++i) entities += "&lol" + std::to_string(level - 1) + ";";
    entities += "\">";
  }
  return "<?xml version=\"1.0\"?><!DOCTYPE rss [" + entities + "]><rss><channel>" + std::string(use) +
         "</channel></rss>";
}

// Gets its growth without nesting, which a limit on depth would not notice: 20,000 references to a
// text of 100,000 bytes make 2 * 10^9 bytes, from a document of about 200 KB.
std::string quadratic(std::string_view use_prefix, std::string_view use_suffix) {
  std::string references;
  for (int i = 0; i < 20000; ++i) references += "&big;";
  return "<!DOCTYPE rss [<!ENTITY big \"" + std::string(100000, 'x') + "\">]><rss><channel>" + std::string(use_prefix) +
         references + std::string(use_suffix) + "</channel></rss>";
}

TEST(XmlSafetyTest, EntityExpansionIsRefusedOrBounded) {
  // Without the counting functions in place the peak would stay at zero and the memory check below
  // would pass whatever happened.
  ASSERT_TRUE(libxml_memory_counted);
  struct Case {
    const char* name;
    std::string xml;
  };
  const Case cases[] = {
      {"billion laughs in a text", laughs("<title>&lol9;</title>")},
      {"billion laughs in an attribute",
       laughs("<item><enclosure type=\"image/jpeg\" url=\"https://x.example/&lol9;\"/></item>")},
      {"one entity many times in a text", quadratic("<title>", "</title>")},
      {"one entity many times in an attribute",
       quadratic("<item><guid>g</guid><enclosure type=\"image/jpeg\" url=\"https://x.example/", "\"/></item>")},
  };
  for (const Case& c : cases) {
    Outcome outcome = read_metered(c.xml);
    // The limit grows with the document, leaving room for a copy of it, yet stays far below the
    // gigabytes a full expansion takes.
    EXPECT_LT(outcome.libxml_peak, c.xml.size() + 4 * kMiB) << c.name;
    EXPECT_EQ(outcome.text_or_error.find("lollol"), std::string::npos) << c.name;
    // Ten in a row, since the single x of x.example may rightly appear in a result.
    EXPECT_EQ(outcome.text_or_error.find("xxxxxxxxxx"), std::string::npos) << c.name;
    EXPECT_LT(outcome.text_or_error.size(), 4096u) << c.name;
  }
}

// A loopback HTTP server that counts what is asked of it.
class CountingServer {
 public:
  // The port is bound before the thread starts, so url() is right once the constructor returns.
  // Waiting until the server runs means that a request from the reader would be answered and
  // counted.
  CountingServer() {
    server_.Get(".*", [this](const httplib::Request&, httplib::Response& response) {
      ++requests_;
      // A valid declaration of the entity the test documents use, so a loaded answer would show in
      // the title as well as in the count.
      response.set_content("<!ENTITY leak \"LEAKED-OVER-HTTP\">", "application/xml-dtd");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
  }
  ~CountingServer() {
    // Stopping makes listen_after_bind() return, which lets join() finish. Destroying a thread
    // that is still joinable would end the program.
    server_.stop();
    thread_.join();
  }

  std::string url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
  }
  int requests() const { return requests_; }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::atomic<int> requests_{0};
};

TEST(XmlSafetyTest, NothingIsLoadedFromFilesOrTheNetwork) {
  const base::testing::TempDir folder;
  ASSERT_TRUE(std::filesystem::is_directory(folder.path()));
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before any document is read.
  std::ofstream(folder / "secret.txt") << "LEAKED-FROM-A-FILE";
  // Were it loaded, its last declaration would break the document.
  std::ofstream(folder / "evil.dtd") << "<!ENTITY leak \"LEAKED-FROM-A-DTD\"> <!ELEMENT";
  std::string file = "file://" + (folder / "secret.txt").string();
  std::string dtd = "file://" + (folder / "evil.dtd").string();
  CountingServer server;
  std::string remote = server.url("/evil.dtd");

  auto titled = [](std::string_view doctype, std::string_view title) {
    return std::string(doctype) + "<rss><channel><title>" + std::string(title) + "</title></channel></rss>";
  };
  struct Case {
    const char* name;
    std::string xml;
    // The title read, or the start of the error.
    const char* outcome;
  };
  // An external entity or DTD that is not loaded leaves a gap in the text, so A&xxe;B reads as AB.
  // The attribute and parameter entity forms are expected to fail the whole document instead.
  const Case cases[] = {
      {"external entity from a file", titled("<!DOCTYPE rss [<!ENTITY xxe SYSTEM \"" + file + "\">]>", "A&xxe;B"),
       "AB"},
      {"external entity over the network",
       titled("<!DOCTYPE rss [<!ENTITY xxe SYSTEM \"" + remote + "\">]>", "A&xxe;B"), "AB"},
      {"external entity in an attribute",
       "<!DOCTYPE rss [<!ENTITY xxe SYSTEM \"" + file +
           "\">]><rss><channel><item><enclosure type=\"image/png\" "
           "url=\"https://x.example/&xxe;\"/></item></channel></rss>",
       "error: invalid JSON or XML feed: Attribute references external entity 'xxe'"},
      {"external DTD from a file", titled("<!DOCTYPE rss SYSTEM \"" + dtd + "\">", "A&leak;B"), "AB"},
      {"external DTD over the network", titled("<!DOCTYPE rss SYSTEM \"" + remote + "\">", "A&leak;B"), "AB"},
      {"parameter entity from a file",
       titled("<!DOCTYPE rss [<!ENTITY % outside SYSTEM \"" + dtd + "\"> %outside;]>", "A&leak;B"),
       "error: invalid JSON or XML feed: Entity 'leak' not defined"},
      {"parameter entity over the network",
       titled("<!DOCTYPE rss [<!ENTITY % outside SYSTEM \"" + remote + "\"> %outside;]>", "A&leak;B"),
       "error: invalid JSON or XML feed: Entity 'leak' not defined"},
      {"style sheet over the network", "<?xml-stylesheet href=\"" + remote + "\"?>" + titled("", "AB"), "AB"},
  };
  for (const Case& c : cases) {
    auto feed = read_xml_feed(c.xml, "https://x.example/feed.xml", false);
    std::string outcome = feed ? feed->channel.title.value_or("") : "error: " + feed.error().to_string();
    EXPECT_TRUE(outcome.starts_with(c.outcome)) << c.name << ": " << outcome;
    // The comparison above covers only the start of the outcome; this looks through the rest, such
    // as the tail of an error message.
    EXPECT_EQ(outcome.find("LEAKED"), std::string::npos) << c.name;
  }
  // Catches a fetch whose answer was thrown away and so left no trace in the outcomes.
  EXPECT_EQ(server.requests(), 0);
}

// A document made as it is read, never held whole: a head, a body repeated, a tail.
class GeneratedSource : public ByteSource {
 public:
  // Keeps views, not copies, so the texts passed in must outlive the source.
  GeneratedSource(std::string_view head, std::string_view body, size_t repeats, std::string_view tail)
      : head_(head), body_(body), tail_(tail), repeats_left_(repeats) {}

  // Gives the head once, then the bodies in chunks, then the tail once, and empty views after
  // that. A chunk's view points into chunk_ and holds only until the next call.
  base::Result<std::string_view> next() override {
    // Sampled at each request for more, when whatever the reader has kept from earlier chunks is
    // still on the heap.
    peak_heap_ = std::max(peak_heap_, heap_in_use());
    if (!head_.empty()) return std::exchange(head_, {});
    if (repeats_left_ > 0) {
      chunk_.clear();
      // The size is checked before each append, so a chunk can pass 64 KiB by less than one body.
      for (; repeats_left_ > 0 && chunk_.size() < 64 * 1024; --repeats_left_) chunk_ += body_;
      return std::string_view(chunk_);
    }
    return std::exchange(tail_, {});
  }

  size_t peak_heap() const { return peak_heap_; }

 private:
  std::string_view head_;
  std::string_view body_;
  std::string_view tail_;
  size_t repeats_left_;
  std::string chunk_;
  size_t peak_heap_ = 0;
};

TEST(XmlSafetyTest, AHundredMegabytesAreReadInBoundedMemory) {
#ifdef RSS_TEST_ASAN
  // Enough to pass libxml2's limit on one text, in the time a test may take when checked.
  constexpr size_t kSize = 12 * kMiB;
#else
  constexpr size_t kSize = 100 * kMiB;
#endif
  constexpr std::string_view kEntry =
      "<item><title>An entry without a picture</title><link>https://x.example/a</link>"
      "<description>&lt;p&gt;Some words about it, and more words.&lt;/p&gt;</description></item>\n";
  // Taken before the source exists, so the source's own chunk buffer counts towards the limit.
  size_t heap_before = heap_in_use();
  size_t libxml_before = LibxmlMemory::held();
  LibxmlMemory::mark();
  GeneratedSource entries("<rss><channel><title>Big</title>", kEntry, kSize / kEntry.size(), "</channel></rss>");
  auto feed = read_xml_feed(entries, "https://x.example/feed.xml", false);
  ASSERT_TRUE(feed) << feed.error().to_string();
  EXPECT_EQ(feed->entries, kSize / kEntry.size());
  EXPECT_LT(LibxmlMemory::peak_since(libxml_before), 2 * kMiB);
  // The std::min keeps the unsigned subtraction from wrapping round to a huge number if the peak
  // is below the starting figure.
  EXPECT_LT(entries.peak_heap() - std::min(entries.peak_heap(), heap_before), 2 * kMiB);

  // libxml2 refuses a text of more than 10 MB, which it holds until then.
  constexpr std::string_view kWords = "words and more words, ";
  // Taken afresh for libxml2, whereas heap_before still dates from the start of the test, so the
  // heap limit below also covers the first feed, which is still alive.
  libxml_before = LibxmlMemory::held();
  LibxmlMemory::mark();
  GeneratedSource one_text("<rss><channel><item><description>", kWords, kSize / kWords.size(),
                           "</description></item></channel></rss>");
  auto refused = read_xml_feed(one_text, "https://x.example/feed.xml", false);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().to_string().find("huge text node"), std::string::npos) << refused.error().to_string();
  EXPECT_LT(LibxmlMemory::peak_since(libxml_before), 16 * kMiB);
  EXPECT_LT(one_text.peak_heap() - std::min(one_text.peak_heap(), heap_before), 16 * kMiB);
}

// Entries with an image, each its own, dated a day apart in an order that jumps about, so
// that the newest are spread over the whole document.
class DatedEntriesSource : public ByteSource {
 public:
  explicit DatedEntriesSource(size_t count) : count_(count) {}

  // The opening tags share the first chunk with entries, and the closing tags join the last
  // entries. The two flags let each go out once; after that the cleared chunk is returned empty.
  base::Result<std::string_view> next() override {
    peak_heap_ = std::max(peak_heap_, heap_in_use());
    chunk_.clear();
    if (!started_) {
      started_ = true;
      chunk_ = "<rss version=\"2.0\"><channel><title>Endless</title>";
    }
    for (; next_ < count_ && chunk_.size() < 64 * 1024; ++next_) {
      // 7919 is prime and does not divide 100,000, so with that count each day comes up exactly
      // once: entry 0 gets day 0, entry 1 day 7919, entry 13 day 2947.
      const size_t day = (next_ * 7919) % count_;
      chunk_ += fmt::format(
          "<item><guid>entry-{0}</guid><title>Entry {0}</title><pubDate>{1}</pubDate>"
          "<enclosure url=\"https://x.example/{0}.jpg\" type=\"image/jpeg\"/></item>\n",
          next_, format_rfc822(day));
    }
    if (next_ == count_ && !ended_) {
      ended_ = true;
      chunk_ += "</channel></rss>";
    }
    return std::string_view(chunk_);
  }

  // An RFC 822 date `day` days after 1 January 2000.
  static std::string format_rfc822(size_t day) {
    const int64_t seconds = 946'684'800 + static_cast<int64_t>(day) * 86'400;
    const time_t when = static_cast<time_t>(seconds);
    struct tm parts {};
    // Broken down in UTC, to agree with the fixed +0000 in the format. Day 1 gives "Sun, 02 Jan
    // 2000 00:00:00 +0000".
    gmtime_r(&when, &parts);
    char text[64];
    strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S +0000", &parts);
    return text;
  }

  size_t peak_heap() const { return peak_heap_; }

 private:
  size_t count_;
  size_t next_ = 0;
  bool started_ = false;
  bool ended_ = false;
  std::string chunk_;
  size_t peak_heap_ = 0;
};

TEST(XmlSafetyTest, AFeedOfAHundredThousandPicturesKeepsTheNewestInBoundedMemory) {
  constexpr size_t kEntries = 100'000;
  const size_t heap_before = heap_in_use();
  DatedEntriesSource entries(kEntries);
  auto feed = read_xml_feed(entries, "https://x.example/feed.xml", false);
  ASSERT_TRUE(feed) << feed.error().to_string();
  EXPECT_EQ(feed->entries, kEntries);
  EXPECT_EQ(feed->items_with_image, kEntries);
  ASSERT_EQ(feed->channel.items.size(), kItemsPerFeed);
  // The newest: the last days, whichever place in the document they had.
  const int64_t oldest_kept = 946'684'800 + static_cast<int64_t>(kEntries - kItemsPerFeed) * 86'400;
  for (const FeedItem& item : feed->channel.items) {
    ASSERT_TRUE(item.date_published.has_value()) << item.id;
    EXPECT_GE(item.date_published->unix_secs, oldest_kept) << item.id;
  }
  // The kept items and the parser's own state, not the 100,000 entries.
  EXPECT_LT(entries.peak_heap() - std::min(entries.peak_heap(), heap_before), 4 * kMiB);
}

}  // namespace
}  // namespace kivora::rss
