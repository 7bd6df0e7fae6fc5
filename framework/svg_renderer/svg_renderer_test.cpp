#include "framework/svg_renderer/svg_renderer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>

#include "framework/assets/asset_source.h"
#include "framework/testing/log_capture.h"
#include "host/svg/svg_document.h"

namespace brix {
namespace {

std::span<const uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

std::string square_svg(int w, int h, const std::string& body = "") {
  return "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='" +
         std::to_string(w) + "' height='" + std::to_string(h) + "'>" +
         (body.empty() ? "<rect width='100%' height='100%' fill='black'/>" : body) + "</svg>";
}

std::vector<testing::LogCapture::Line> warnings() {
  std::vector<testing::LogCapture::Line> out;
  for (auto& line : testing::LogCapture::installed().take()) {
    if (line.target == "brix::svg_renderer" && line.level == base::log::Level::Warn) out.push_back(line);
  }
  return out;
}

std::unique_ptr<host::SvgDocument> parse(const std::string& svg) {
  return host::SvgDocument::parse(bytes_of(svg)).value();
}

TEST(SvgRendererTest, MasksTakeTheRequestedWidthAndTheDocumentsAspect) {
  SvgRenderer renderer(std::make_shared<NoAssetSource>());
  AlphaMask mask = renderer.render({48, 48}, bytes_of(square_svg(24, 24))).value();
  EXPECT_EQ(mask.size, (Size<int32_t>{48, 48}));
  ASSERT_EQ(mask.bytes.size(), 48u * 48u);
  EXPECT_EQ(mask.bytes[0], 255);
  EXPECT_EQ(mask.bytes.back(), 255);

  AlphaMask wide = renderer.render({64, 64}, bytes_of(square_svg(40, 10))).value();
  EXPECT_EQ(wide.size, (Size<int32_t>{64, 16}));
}

TEST(SvgRendererTest, PixmapSizesFollowTheRequestAndTheCap) {
  testing::LogCapture::installed();
  struct Case {
    const char* name;
    int doc_w;
    int doc_h;
    SvgSize request;
    uint32_t width;
    uint32_t height;
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      {"24 wide at width 48", 24, 24, svg_size::Width{48}, 48, 48, {}},
      {"100 × 50 at width 20000",
       100,
       50,
       svg_size::Width{20000},
       8192,
       4096,
       {"Attempted to render pixmap where width (20000) > MAX_SIZE (8192)",
        "Attempted to render pixmap where height (10000) > MAX_SIZE (8192)"}},
      {"10 × 10 at size 10000 × 100",
       10,
       10,
       svg_size::Size{10000, 100},
       8192,
       81,
       {"Attempted to render pixmap where width (10000) > MAX_SIZE (8192)"}},
      {"16 × 16 at scale 2", 16, 16, svg_size::Scale{2}, 32, 32, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    warnings();
    SvgPixmap pixmap = SvgRenderer::render_pixmap(*parse(square_svg(c.doc_w, c.doc_h)), c.request).value();
    EXPECT_EQ(pixmap.width, c.width);
    EXPECT_EQ(pixmap.height, c.height);
    EXPECT_EQ(pixmap.rgba.size(), size_t{c.width} * c.height * 4);
    std::vector<std::string> messages;
    for (const auto& line : warnings()) messages.push_back(line.message);
    EXPECT_EQ(messages, c.warnings);
  }
}

TEST(SvgRendererTest, EmptySizesAreInvalid) {
  struct Case {
    const char* name;
    std::string svg;
    SvgSize request;
  };
  const Case cases[] = {
      {"width 0", square_svg(24, 24), svg_size::Width{0}},
      {"negative size", square_svg(24, 24), svg_size::Size{-5, 10}},
      {"a declared height that rounds to nothing", square_svg(1000000000, 1), svg_size::Width{64}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = SvgRenderer::render_pixmap(*parse(c.svg), c.request);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().to_string(), "SVG has an invalid size");
  }
}

TEST(SvgRendererTest, ImagesAreDrawnAtTwiceTheScaleWithStraightAlpha) {
  SvgRenderer renderer(std::make_shared<NoAssetSource>());
  // Half-transparent dark red: premultiplied about (64, 0, 0, 128), straight (128, 0, 0, 128).
  std::string svg =
      square_svg(16, 16, "<rect x='0' y='0' width='8' height='16' fill='rgb(128,0,0)' fill-opacity='0.5'/>");
  DecodedImage first = renderer.render_to_image(bytes_of(svg), 1.0f).value();
  DecodedImage second = renderer.render_to_image(bytes_of(svg), 1.0f).value();
  EXPECT_GT(second.id, first.id);
  EXPECT_EQ(first.scale_factor, 2.0f);
  ASSERT_EQ(first.frames.size(), 1u);
  const ImageFrame& frame = first.frames[0];
  EXPECT_EQ(frame.width, 32u);
  EXPECT_EQ(frame.height, 32u);
  EXPECT_EQ(frame.delay, FrameDelay{});
  const uint8_t* painted = &frame.bgra[0];
  EXPECT_EQ(painted[0], 0);         // blue
  EXPECT_EQ(painted[1], 0);         // green
  EXPECT_NEAR(painted[2], 128, 2);  // red
  EXPECT_NEAR(painted[3], 128, 1);
  const uint8_t* clear = &frame.bgra[4 * 31];
  EXPECT_EQ((std::vector<uint8_t>(clear, clear + 4)), (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST(SvgRendererTest, MalformedDocumentsGiveTheParsersError) {
  SvgRenderer renderer(std::make_shared<NoAssetSource>());
  for (const char* svg : {"", "not svg at all", "<svg xmlns='http://www.w3.org/2000/svg' width='10'", "<html/>"}) {
    SCOPED_TRACE(svg);
    auto result = renderer.render({16, 16}, bytes_of(svg));
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.error().to_string().starts_with("SVG data parsing failed cause ")) << result.error().to_string();
  }
}

// A document from outside must never load a file or a URL: only what it holds itself.
TEST(SvgRendererTest, ExternalReferencesAreNeverLoaded) {
  std::string red = ::testing::TempDir() + "svg_renderer_red.svg";
  std::ofstream(red) << square_svg(8, 8, "<rect width='8' height='8' fill='red'/>");
  std::string data_url =
      "data:image/"
      "svg+xml;base64,"
      "PHN2ZyB4bWxucz0naHR0cDovL3d3dy53My5vcmcvMjAwMC9zdmcnIHdpZHRoPSc4JyBoZWlnaHQ9JzgnPjxyZWN0IHdpZHRoPSc4JyBoZWlnaHQ9"
      "JzgnIGZpbGw9J3JlZCcvPjwvc3ZnPg==";
  struct Case {
    const char* name;
    std::string href;
    bool drawn;
  };
  const Case cases[] = {
      {"absolute file URL", "file://" + red, false},    {"plain path", red, false},
      {"relative name", "svg_renderer_red.svg", false}, {"http URL", "http://127.0.0.1:9/red.svg", false},
      {"data URL inside the document", data_url, true},
  };
  SvgRenderer renderer(std::make_shared<NoAssetSource>());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string svg =
        square_svg(8, 8, "<image width='8' height='8' href='" + c.href + "' xlink:href='" + c.href + "'/>");
    auto mask = renderer.render({8, 8}, bytes_of(svg));
    ASSERT_TRUE(mask.ok()) << mask.error().to_string();
    EXPECT_EQ(mask.value().bytes[4 * 8 + 4], c.drawn ? 255 : 0);
  }
  // Nor through a use element or a style sheet import.
  std::string use =
      square_svg(8, 8, "<use href='file://" + red + "#r'/><style>@import url(file://" + red + ");</style>");
  auto mask = renderer.render({8, 8}, bytes_of(use));
  ASSERT_TRUE(mask.ok()) << mask.error().to_string();
  EXPECT_EQ(mask.value().bytes[4 * 8 + 4], 0);
}

// Hostile documents end in bounded time with the parser's error.
// <use> elements that refer to each other as a tree (10 per level, 20 levels): refused on the
// markup with librsvg's own limit and message, before any drawing; a few uses still draw.
TEST(SvgRendererTest, UseTreesBeyondTheReferenceLimitAreRefusedBeforeDrawing) {
  auto tree = [](int levels) {
    std::string svg =
        "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='8' "
        "height='8'><defs><rect id='l0' width='8' height='8'/>";
    for (int i = 1; i <= levels; ++i) {
      svg += "<g id='l" + std::to_string(i) + "'>";
      for (int k = 0; k < 10; ++k) svg += "<use xlink:href='#l" + std::to_string(i - 1) + "'/>";
      svg += "</g>";
    }
    return svg + "</defs><use href='#l" + std::to_string(levels) + "'/></svg>";
  };
  SvgRenderer renderer(std::make_shared<NoAssetSource>());
  auto refused = renderer.render({8, 8}, bytes_of(tree(20)));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().to_string(), "SVG rendering failed cause exceeded more than 500000 referenced elements");
  auto drawn = renderer.render({8, 8}, bytes_of(tree(2)));
  ASSERT_TRUE(drawn.ok()) << drawn.error().to_string();
  EXPECT_EQ(drawn.value().bytes[4 * 8 + 4], 255);
}

TEST(SvgRendererTest, HostileDocumentsEndInBoundedTime) {
  std::string nested = "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'>";
  for (int i = 0; i < 100000; ++i) nested += "<g>";
  nested += "<rect width='8' height='8'/>";
  for (int i = 0; i < 100000; ++i) nested += "</g>";
  nested += "</svg>";

  std::string laughs = "<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY a 'lollollollollollollollollollol'>";
  char previous = 'a';
  for (char name = 'b'; name <= 'k'; ++name) {
    laughs += std::string("<!ENTITY ") + name + " '";
    for (int i = 0; i < 10; ++i) laughs += std::string("&") + previous + ";";
    laughs += "'>";
    previous = name;
  }
  laughs += "]><svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'><text>&k;</text></svg>";

  SvgRenderer renderer(std::make_shared<NoAssetSource>());
  const std::pair<const char*, const std::string*> cases[] = {{"nested", &nested}, {"laughs", &laughs}};
  for (auto [name, svg] : cases) {
    auto start = std::chrono::steady_clock::now();
    auto result = renderer.render({8, 8}, bytes_of(*svg));
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.error().to_string().starts_with("SVG data parsing failed cause ")) << result.error().to_string();
    RecordProperty(std::string(name) + "_seconds", std::to_string(seconds));
  }
}

class MapAssets final : public AssetSource {
 public:
  std::map<std::string, base::Result<std::optional<std::vector<uint8_t>>>> entries;
  base::Result<std::optional<std::vector<uint8_t>>> load(std::string_view path) override {
    auto found = entries.find(std::string(path));
    if (found == entries.end()) return std::optional<std::vector<uint8_t>>();
    return found->second;
  }
  base::Result<std::vector<SharedString>> list(std::string_view) override { return std::vector<SharedString>{}; }
};

std::string text_svg(const std::string& text, const std::string& family = "sans-serif") {
  return "<svg xmlns='http://www.w3.org/2000/svg' width='64' height='24'><text x='2' y='18' font-size='16' "
         "font-family='" +
         family + "'>" + text + "</text></svg>";
}

int painted(const AlphaMask& mask) {
  int count = 0;
  for (uint8_t a : mask.bytes) count += a > 0;
  return count;
}

TEST(SvgRendererTest, TextUsesSystemFontsAndWarnsOnceAboutMissingBundledFonts) {
  warnings();
  auto assets = std::make_shared<MapAssets>();
  SvgRenderer renderer(assets);
  AlphaMask mask = renderer.render({64, 24}, bytes_of(text_svg("Hello"))).value();
  EXPECT_GT(painted(mask), 40);
  std::vector<std::string> messages;
  for (const auto& line : warnings()) messages.push_back(line.message);
  EXPECT_EQ(messages, (std::vector<std::string>{"Bundled font not found: fonts/ibm-plex-sans/IBMPlexSans-Regular.ttf",
                                                "Bundled font not found: fonts/lilex/Lilex-Regular.ttf"}));
  // Documents without text never set fonts up; a second one with text warns no more.
  EXPECT_TRUE(renderer.render({64, 24}, bytes_of(text_svg("again", "monospace"))).ok());
  EXPECT_TRUE(warnings().empty());
}

TEST(SvgRendererTest, BundledFontsThatFailToLoadAreWarnedAbout) {
  warnings();
  auto assets = std::make_shared<MapAssets>();
  assets->entries.emplace("fonts/ibm-plex-sans/IBMPlexSans-Regular.ttf", base::Error("disk on fire"));
  std::ifstream dejavu("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
  std::vector<uint8_t> font((std::istreambuf_iterator<char>(dejavu)), std::istreambuf_iterator<char>());
  assets->entries.emplace("fonts/lilex/Lilex-Regular.ttf", std::optional<std::vector<uint8_t>>(font));
  SvgRenderer renderer(assets);
  // An emoji the text's face may lack still draws through the fallback, without an error.
  EXPECT_TRUE(renderer.render({64, 24}, bytes_of(text_svg("a \xF0\x9F\x98\x80 b"))).ok());
  std::vector<std::string> messages;
  for (const auto& line : warnings()) messages.push_back(line.message);
  EXPECT_EQ(messages, (std::vector<std::string>{
                          "Failed to load bundled font fonts/ibm-plex-sans/IBMPlexSans-Regular.ttf: disk on fire"}));
}

}  // namespace
}  // namespace brix
