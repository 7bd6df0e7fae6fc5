#include "src/feeds/fetch/image_signature.h"

#include <string>

#include <gtest/gtest.h>

namespace kivora::net {
namespace {

using namespace std::string_literals;

TEST(ImageSignatureTest, KnownFormatsByTheirLeadingBytes) {
  struct Case {
    std::string body;
    bool image;
  };
  const Case cases[] = {
      {"\x89PNG\r\n\x1a\n rest"s, true},
      {"\x89PNG\r\n\x1a"s, false},  // one byte short of the signature
      {"\xff\xd8\xff"s, true},
      {"\xff\xd8"s, false},
      {"GIF87a..."s, true},
      {"GIF89a"s, true},
      {"GIF88a"s, false},
      {"RIFF\x01\x02\x03\x04WEBPVP8 "s, true},
      {"RIFF\x01\x02\x03\x04WAVEfmt "s, false},
      {"MM\0*"s, true},
      {"II*\0"s, true},
      {"DDS |"s, true},
      {"BM"s, true},
      {"\0\0\1\0"s, true},
      {"\0\0\2\0"s, false},
      {"#?RADIANCE\n"s, true},
      {"\0\0\0\x1c" "ftypavif"s, true},
      {"\0\0\0\x1c" "ftypheic"s, false},
      {"v/1\1"s, true},
      {"qoif"s, true},
      {"P1"s, true},
      {"P7"s, true},
      {"P8"s, false},
      {"farbfeld"s, true},
      {""s, false},
      {"<!DOCTYPE html><html><body>Not found</body></html>"s, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(has_image_signature(c.body), c.image);
  }
}

TEST(ImageSignatureTest, SvgTextWithinTheFirst512Bytes) {
  const std::string prolog = "<?xml version=\"1.0\"?>\n";
  EXPECT_TRUE(looks_like_svg(prolog + "<svg xmlns=\"http://www.w3.org/2000/svg\"/>"));
  EXPECT_FALSE(looks_like_svg(prolog + "<SVG/>")) << "letter case matters";
  EXPECT_FALSE(looks_like_svg(prolog + "<!--" + std::string(600, '-') + "--><svg/>"));
  EXPECT_TRUE(looks_like_svg(std::string(508, ' ') + "<svg")) << "ends at byte 512";
  EXPECT_FALSE(looks_like_svg(std::string(509, ' ') + "<svg"));
  EXPECT_TRUE(looks_like_svg("\xff\xfe<svg\xc3")) << "invalid UTF-8 around it";
  EXPECT_TRUE(is_image_body("<html><body><svg/></body></html>")) << "an HTML page with an svg";
  EXPECT_FALSE(is_image_body("<html><body>Not found</body></html>"));
}

}  // namespace
}  // namespace kivora::net
