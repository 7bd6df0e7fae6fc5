#include "src/feeds/rss/input_repair.h"

#include <gtest/gtest.h>

#include <string>

namespace kivora::rss {
namespace {

std::string repair(std::string_view document, size_t chunk) {
  InputRepair repair = InputRepair::for_document(document);
  std::string out;
  for (size_t at = 0; at < document.size(); at += chunk) out += repair.feed(document.substr(at, chunk), false);
  out += repair.feed({}, true);
  return out;
}

TEST(InputRepairTest, Utf8DocumentsAreMadeValid) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"<a>plain ascii, tabs\tand\r\nlines</a>", "<a>plain ascii, tabs\tand\r\nlines</a>"},
      {"<a>caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x98\x80</a>", "<a>caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x98\x80</a>"},
      // Windows-1252 bytes in a UTF-8 document.
      {"<a>caf\xe9 \x93quoted\x94 \x80</a>", "<a>caf\xc3\xa9 \xe2\x80\x9cquoted\xe2\x80\x9d \xe2\x82\xac</a>"},
      // Overlong forms, surrogates and a sequence cut short are not UTF-8.
      {"<a>\xc0\xaf \xed\xa0\x80 \xe2\x82</a>",
       "<a>\xc3\x80\xc2\xaf \xc3\xad\xc2\xa0\xe2\x82\xac \xc3\xa2\xe2\x80\x9a</a>"},
      {"<a>bell\x07 form\x0c nul\x01</a>", "<a>bell form nul</a>"},
      {"<?xml version='1.0' encoding=\"UTF-8\"?><a>\xe9</a>",
       "<?xml version='1.0' encoding=\"UTF-8\"?><a>\xc3\xa9</a>"},
  };
  for (const Case& c : cases) {
    for (size_t chunk : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{4096}}) {
      EXPECT_EQ(repair(c.in, chunk), c.out) << c.in << " in chunks of " << chunk;
    }
  }
}

TEST(InputRepairTest, OtherEncodingsPassUnchanged) {
  for (const char* document : {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>caf\xe9\x01</a>",
                               "<?xml version=\"1.0\" encoding = 'Shift_JIS' ?><a>\x82\xa0</a>",
                               "<?xml version=\"1.0\" encoding=\"ISO-2022-JP\"?><a>\x1b$B$\"\x1b(B</a>"}) {
    EXPECT_FALSE(InputRepair::for_document(document).repairs_utf8()) << document;
    EXPECT_EQ(repair(document, 3), document);
  }
  EXPECT_TRUE(InputRepair::for_document("<?xml version=\"1.0\" encoding=\"utf8\"?>").repairs_utf8());
  EXPECT_TRUE(InputRepair::for_document("<rss>").repairs_utf8());
}

}  // namespace
}  // namespace kivora::rss
