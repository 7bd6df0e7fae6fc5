#include "host/text/shaping.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "base/testing/temp_dir.h"
#include "host/text/font_bytes.h"
#include "host/text/font_library.h"

extern char** environ;

namespace host::text {
namespace {

struct ReferenceGlyph {
  uint32_t glyph, cluster;
  int advance, x_offset, y_offset;
};

// HarfBuzz's own command-line shaper on the same file and face, in design units.
std::vector<ReferenceGlyph> hb_shape(const Face& face, const std::string& text) {
  base::testing::TempDir dir;
  std::string output = (dir.path() / "shaped.json").string();
  std::string face_index = "--face-index=" + std::to_string(face.index() & 0xFFFF);
  std::string path = face.bytes()->path();
  std::vector<const char*> argv{HOST_TEXT_HB_SHAPE,
                                "--no-glyph-names",
                                "--utf8-clusters",
                                "--output-format=json",
                                face_index.c_str(),
                                "-o",
                                output.c_str(),
                                "--",
                                path.c_str(),
                                text.c_str(),
                                nullptr};
  pid_t pid = 0;
  EXPECT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv.data()), environ), 0);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::ifstream in(output);
  std::stringstream json;
  json << in.rdbuf();
  std::vector<ReferenceGlyph> glyphs;
  std::regex entry(R"(\{"g":(\d+),"cl":(\d+),"dx":(-?\d+),"dy":(-?\d+),"ax":(-?\d+),"ay":(-?\d+)\})");
  std::string body = json.str();
  for (auto it = std::sregex_iterator(body.begin(), body.end(), entry); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    glyphs.push_back({static_cast<uint32_t>(std::stoul(m[1])), static_cast<uint32_t>(std::stoul(m[2])), std::stoi(m[5]),
                      std::stoi(m[3]), std::stoi(m[4])});
  }
  return glyphs;
}

struct ShapeCase {
  const char* family;
  const char* text;
};

TEST(ShapingTest, MatchesHarfBuzzsOwnShaperOnTheSameFile) {
  std::unique_ptr<FontLibrary> library = FontLibrary::create().value();
  const ShapeCase cases[] = {
      {"DejaVu Sans", "Hello, world"},        {"DejaVu Sans", "AVATAR Type office"},
      {"DejaVu Sans", "e\xCC\x81te\xCC\x81"}, {"DejaVu Sans", "1,234.50 %"},
      {"Noto Sans CJK SC", "你好，世界"},     {"Noto Sans CJK JP", "こんにちは、世界"},
      {"Noto Sans", "Wallpaper fi ffl"},      {"Noto Sans CJK SC", "中文 mixed 123"},
  };
  constexpr float kSize = 16;
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.text);
    std::shared_ptr<const Face> face =
        library->best_match(FontLibrary::Collection::System, {.family = c.family}, false);
    ASSERT_TRUE(face) << c.family;
    std::string text = c.text;
    std::vector<PlacedGlyph> ours;
    shape(*face, text, 0, text.size(), kSize, kCommonScript, "", {}, ours);
    std::vector<ReferenceGlyph> reference = hb_shape(*face, text);
    ASSERT_EQ(ours.size(), reference.size());
    float scale = kSize / static_cast<float>(face->units_per_em());
    for (size_t i = 0; i < ours.size(); ++i) {
      EXPECT_EQ(ours[i].glyph, reference[i].glyph) << i;
      EXPECT_EQ(ours[i].cluster, reference[i].cluster) << i;
      EXPECT_NEAR(ours[i].x_advance, reference[i].advance * scale, 1e-3) << i;
      EXPECT_NEAR(ours[i].x_offset, reference[i].x_offset * scale, 1e-3) << i;
      EXPECT_NEAR(ours[i].y_offset, reference[i].y_offset * scale, 1e-3) << i;
    }
  }
}

TEST(ShapingTest, DecodesUtf8AndReplacesWhatIsNotACharacter) {
  struct Case {
    std::string text;
    char32_t c;
    uint32_t length;
  } cases[] = {
      {"a", U'a', 1},
      {"\xC3\xA9", U'\u00E9', 2},
      {"\xE4\xBD\xA0", U'\u4F60', 3},
      {"\xF0\x9F\x98\x80", U'\U0001F600', 4},
      {"\xC3", 0xFFFD, 1},              // cut short at the end of the text
      {"\xF0\x9F\x98", 0xFFFD, 1},      // cut short
      {"\xC0\xAF", 0xFFFD, 1},          // overlong
      {"\xED\xA0\x80", 0xFFFD, 1},      // a surrogate
      {"\xF4\x90\x80\x80", 0xFFFD, 1},  // past Unicode
      {"\x80", 0xFFFD, 1},              // a lone continuation byte
      {"\xE4\x41\x41", 0xFFFD, 1},      // a lead byte without its continuations
  };
  for (const Case& c : cases) {
    DecodedChar decoded = decode_utf8(c.text, 0);
    EXPECT_EQ(decoded.c, c.c) << c.text;
    EXPECT_EQ(decoded.length, c.length) << c.text;
  }
}

TEST(ShapingTest, GivesEveryCharacterItsScriptAndJoinsMarksToTheirBase) {
  EXPECT_EQ(script_of(U'a'), 0x4C61746Eu);       // Latn
  EXPECT_EQ(script_of(U'\u4F60'), 0x48616E69u);  // Hani
  EXPECT_EQ(script_of(U'\u3053'), 0x48697261u);  // Hira
  EXPECT_EQ(script_of(U' '), kCommonScript);
  EXPECT_TRUE(joins_previous(U'\u0301'));
  EXPECT_TRUE(joins_previous(U'\u200D'));
  EXPECT_TRUE(joins_previous(U'\uFE0F'));
  EXPECT_TRUE(joins_previous(U'\U0001F3FD'));
  EXPECT_FALSE(joins_previous(U'a'));
  EXPECT_TRUE(has_emoji_presentation(U'\U0001F600'));
  EXPECT_FALSE(has_emoji_presentation(U'a'));
}

}  // namespace
}  // namespace host::text
