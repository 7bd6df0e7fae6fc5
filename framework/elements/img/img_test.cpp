/*
 * Tests how images are fitted, sized, animated, loaded and replaced by placeholders. The first
 * tests call the fitting and frame-stepping functions directly; the others open a test window
 * whose view rebuilds the image on every draw, then inspect the drawn scene, the sprite atlas or
 * the log. Time moves only through the test dispatcher's clock, so delays are exact. A typical
 * load test draws once to start the load, lets pending work run, and draws again to see the
 * outcome.
 */
#include "framework/elements/img/img.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/testing/temp_dir.h"
#include "framework/app/http_client.h"
#include "framework/scheduler/async.h"
#include "framework/svg_renderer/decoded_image.h"
#include "framework/testing/log_capture.h"
#include "framework/testing/recording_atlas.h"
#include "framework/testing/test_app.h"
#include "framework/window/view.h"
#include "framework/window/window.h"
#include "host/shell/wallpaper_testing.h"

namespace brix {
namespace {

using testing::LogCapture;

Bounds<Pixels> px_bounds(float x, float y, float w, float h) {
  return {{Pixels(x), Pixels(y)}, {Pixels(w), Pixels(h)}};
}

TEST(ObjectFitTest, PlacesTheImageInTheBounds) {
  struct Case {
    const char* name;
    ObjectFit fit;
    Size<float> image;
    Bounds<Pixels> placed;
  };
  // The origin is not zero, so a fit that forgot to add the offset of the bounds would fail.
  const Bounds<Pixels> box = px_bounds(10, 20, 100, 100);
  // For a 400 by 200 image in this 100 by 100 box, cover scales by 100 / 200 = 0.5 to 200 by 100
  // and centres it at (100 - 200) / 2 = -50. Contain scales by 100 / 400 = 0.25 to 100 by 50,
  // which leaves 25 above and below. None neither scales nor centres.
  for (const Case& c : {
           Case{"fill", ObjectFit::Fill, {400, 200}, box},
           Case{"cover overflows the wide side", ObjectFit::Cover, {400, 200}, px_bounds(10 - 50, 20, 200, 100)},
           Case{"contain letterboxes", ObjectFit::Contain, {400, 200}, px_bounds(10, 20 + 25, 100, 50)},
           Case{"contain of a tall image", ObjectFit::Contain, {100, 400}, px_bounds(10 + 37.5f, 20, 25, 100)},
           Case{"none keeps the origin and the size", ObjectFit::None, {400, 200}, px_bounds(10, 20, 400, 200)},
           Case{"scale-down of a small image centres it",
                ObjectFit::ScaleDown,
                {40, 20},
                px_bounds(10 + 30, 20 + 40, 40, 20)},
           Case{"scale-down of a large image contains it",
                ObjectFit::ScaleDown,
                {400, 200},
                px_bounds(10, 20 + 25, 100, 50)},
       }) {
    EXPECT_EQ(fit_object(c.fit, box, c.image), c.placed) << c.name;
  }
}

// Builds an image whose frames are alike, four bytes of 0xff per pixel. Each call takes a new
// image id, so two images of the same size stay distinct.
std::shared_ptr<const DecodedImage> decoded(uint32_t width, uint32_t height, size_t frames = 1, FrameDelay delay = {},
                                            float scale_factor = 1) {
  auto image = std::make_shared<DecodedImage>();
  image->id = next_image_id();
  image->scale_factor = scale_factor;
  for (size_t i = 0; i < frames; ++i) {
    image->frames.push_back(ImageFrame{width, height, std::vector<uint8_t>(size_t{width} * height * 4, 0xff), delay});
  }
  return image;
}

TEST(ImageFrameTest, FramesAdvanceByTheirDelaysCarryingLatenessOver) {
  // 100 ms frames shown at 60 frames per second: every sixth or seventh frame moves on, and
  // ten seconds of frames move on a hundred times.
  std::shared_ptr<const DecodedImage> gif = decoded(2, 2, 3, FrameDelay{100, 1});
  ImgState state;
  std::vector<int> frames_between;
  int since_change = 0;
  uint64_t changes = 0;
  // Both ends are included: frame 600 falls at exactly 10 s, where the hundredth change is due.
  for (int frame = 0; frame <= 600; ++frame) {
    // Multiplying before dividing keeps rounding from adding up over the frames; every sixth frame
    // lands on a whole 100 ms.
    const Instant now = Instant{}.checked_add(Duration::from_nanos(uint64_t{1'000'000'000} * frame / 60));
    const uint64_t before = state.frame_index;
    advance_image_frame(state, *gif, now);
    ++since_change;
    if (state.frame_index != before) {
      ++changes;
      frames_between.push_back(since_change);
      since_change = 0;
    }
  }
  EXPECT_EQ(changes, 100u);
  // A hundred steps around three frames end on 100 % 3 = 1.
  EXPECT_EQ(state.frame_index, 100u % 3);
  // The first gap is left out, because it also counts the call at time zero that only started the
  // clock and so reads 7 although the change came at frame 6.
  for (size_t i = 1; i < frames_between.size(); ++i) {
    EXPECT_TRUE(frames_between[i] == 6 || frames_between[i] == 7) << i << ": " << frames_between[i];
  }
}

// The window's root view. It calls build on every draw, so a builder must be able to run
// repeatedly and whatever it refers to must outlive the draws.
struct ImageView {
  std::function<AnyElement()> build;
  Div render(Window&, Context<ImageView>&) { return div().child(build()); }
};

// A filled square that shows up in the scene as one quad, so tests can tell a placeholder from an
// image, which shows up as a sprite.
Div swatch(float side) {
  Div d = div();
  d.style().size = {Length::pixels(side), Length::pixels(side)};
  Background fill;
  fill.solid = Hsla{0.3f, 1, 0.5f, 1};
  d.style().background = fill;
  return d;
}

// Holds one app, an atlas that records its tiles, and the window opened last. Tests call open once
// the app is set up and then draw as often as they need.
class ImgTest : public ::testing::Test {
 protected:
  testing::TestApp test;
  std::shared_ptr<testing::RecordingAtlas> atlas = std::make_shared<testing::RecordingAtlas>();
  AnyWindowHandle handle;

  void open(std::function<AnyElement()> build) {
    // The atlas is handed over before the window opens, so that the window draws with it.
    test.platform->set_window_sprite_atlas(atlas);
    AppMut app = test.borrow();
    base::Result<AnyWindowHandle> opened = app->open_window<ImageView>({}, [&](Window&, App& app) {
      return app.new_entity<ImageView>([&](Context<ImageView>&) { return ImageView{std::move(build)}; });
    });
    // A failed assertion here leaves only this function, not the test that called it.
    ASSERT_TRUE(opened);
    handle = *opened;
  }

  // Draws a frame and answers its scene's image sprites and quads.
  struct Drawn {
    std::vector<SceneBounds> images;
    size_t quads = 0;
    bool asked_for_next_frame = false;
  };
  // Copies what the tests need out of the rendered frame while the window is at hand, so the
  // result stays valid after later draws.
  Drawn draw() {
    Drawn drawn;
    AppMut app = test.borrow();
    EXPECT_TRUE(app->update_window(handle.id, [&](AnyView, Window& window, App& app) {
      // The elements of a draw live in the App's arena, which is cleared as soon as the draw is
      // done.
      window.draw(app).clear(app.element_arena());
      for (const PolychromeSprite& s : window.rendered_frame().scene.polychrome_sprites)
        drawn.images.push_back(s.bounds);
      drawn.quads = window.rendered_frame().scene.quads.size();
      drawn.asked_for_next_frame = window.has_next_frame_callbacks();
    }));
    return drawn;
  }

  // Tests also use this to let a running load finish, since it looks at the window only after
  // pending work has run.
  bool view_woken() { return test.window_dirty_when_parked(handle); }

  void advance(Duration by) { test.platform->dispatcher()->advance_clock(by); }

  // Taking the lines empties the capture, so each call sees only what was logged since the last
  // take. Tests take once before the draw they care about to drop earlier lines.
  std::vector<std::string> logged_errors() {
    std::vector<std::string> found;
    for (LogCapture::Line& line : LogCapture::installed().take()) {
      if (line.level == base::log::Level::Error) found.push_back(line.message);
    }
    return found;
  }
};

TEST_F(ImgTest, ALayoutSizeFollowsTheImageWhereTheStyleLeavesItOpen) {
  struct Case {
    const char* name;
    Length width, height;
    float scale_factor;
    SceneBounds shown;
  };
  // The image is 400 by 200 throughout. At scale factor 2 its natural size halves to 200 by 100. A
  // height of 2 rems is 32 pixels at 16 pixels per rem, which gives a width of 32 * 400 / 200 =
  // 64.
  for (const Case& c : {
           Case{"both automatic: the natural size", Length::automatic(), Length::automatic(), 1, {{0, 0}, {400, 200}}},
           Case{"a scaled image's natural size", Length::automatic(), Length::automatic(), 2, {{0, 0}, {200, 100}}},
           Case{"height given: width from the aspect ratio",
                Length::automatic(),
                Length::pixels(100),
                1,
                {{0, 0}, {200, 100}}},
           Case{"height in rems", Length::automatic(), Length::rems(2), 1, {{0, 0}, {64, 32}}},
           Case{"width given: height from the aspect ratio",
                Length::pixels(100),
                Length::automatic(),
                1,
                {{0, 0}, {100, 50}}},
           Case{"both given", Length::pixels(30), Length::pixels(30), 1, {{0, 0}, {30, 30}}},
       }) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<const DecodedImage> image = decoded(400, 200, 1, {}, c.scale_factor);
    // The builder refers to this iteration's image and case, so the draw has to happen within the
    // same iteration.
    open([&] {
      Img shown = img(image);
      shown.style().size = {c.width, c.height};
      return AnyElement(std::move(shown));
    });
    Drawn drawn = draw();
    ASSERT_EQ(drawn.images.size(), 1u);
    EXPECT_EQ(drawn.images[0], c.shown);
  }
}

// With a width of 0 the image has no aspect ratio to offer. Layout leaves the style alone and
// paint returns before it reaches the window.
TEST_F(ImgTest, AFrameWithoutAreaShowsNothing) {
  std::shared_ptr<const DecodedImage> image = decoded(0, 10);
  open([&] { return AnyElement(img(image)); });
  EXPECT_TRUE(draw().images.empty());
}

TEST_F(ImgTest, AnAnimatedImageWithAnIdAsksForFramesAndStepsByItsDelays) {
  std::shared_ptr<const DecodedImage> gif = decoded(4, 4, 2, FrameDelay{100, 1});
  // The id is what lets the frame index and its clock survive from one draw to the next.
  open([&] { return AnyElement(img(gif).id("gif")); });
  EXPECT_TRUE(draw().asked_for_next_frame);
  // The first draw has painted frame 0 and started its clock; the count is the base for the check
  // below.
  const size_t tiles = atlas->tiles.size();
  // 120 ms is past the 100 ms delay but short of a second step, so exactly one new frame is due.
  advance(Duration(0, 120'000'000));
  EXPECT_TRUE(draw().asked_for_next_frame);
  // Both frames have the same size and pixels, so the new tile is the sign that another frame
  // index was painted.
  EXPECT_EQ(atlas->tiles.size(), tiles + 1) << "the second frame was drawn";
}

TEST_F(ImgTest, ReducedMotionHoldsAnAnimatedImage) {
  std::shared_ptr<const DecodedImage> gif = decoded(4, 4, 2, FrameDelay{100, 1});
  // Set before the first draw, so that no draw starts the animation clock.
  test.borrow()->set_reduce_motion(true);
  open([&] { return AnyElement(img(gif).id("gif")); });
  EXPECT_FALSE(draw().asked_for_next_frame);
  const size_t tiles = atlas->tiles.size();
  // The same step that moves the animated image on in the test above; here the tile of the first
  // frame is used again.
  advance(Duration(0, 120'000'000));
  draw();
  EXPECT_EQ(atlas->tiles.size(), tiles) << "still the first frame";
}

// Without an id there is no state to remember the frame in, so layout stays at frame 0 and
// requests no further frames.
TEST_F(ImgTest, AnImageWithoutAnIdDoesNotAnimate) {
  std::shared_ptr<const DecodedImage> gif = decoded(4, 4, 2, FrameDelay{100, 1});
  open([&] { return AnyElement(img(gif)); });
  EXPECT_FALSE(draw().asked_for_next_frame);
}

// A source that stays loading until the test says the image has come.
struct SlowSource {
  // Shared between the test and each source made from it, so a value set later is seen by the next
  // draw. An empty optional means still loading.
  std::shared_ptr<std::optional<ImageLoadResult>> result = std::make_shared<std::optional<ImageLoadResult>>();
  ImageSource source() const {
    return std::make_shared<const std::function<std::optional<ImageLoadResult>(Window&, App&)>>(
        [result = result](Window&, App&) { return *result; });
  }
};

// The first draw arms a 200 ms wake. At 199 ms nothing has happened; one more millisecond reaches
// the delay, which wakes the view, and the draw that follows adds the placeholder because the
// elapsed time equals the delay.
TEST_F(ImgTest, TheLoadingPlaceholderShowsOnlyAfterTheLoadingDelay) {
  SlowSource slow;
  open([&] { return AnyElement(img(slow.source()).id("slow").with_loading([] { return AnyElement(swatch(10)); })); });
  Drawn first = draw();
  EXPECT_EQ(first.quads, 0u);
  advance(Duration(0, 199'000'000));
  EXPECT_FALSE(view_woken());
  advance(Duration(0, 1'000'000));
  EXPECT_TRUE(view_woken()) << "the delay's end brings a frame";
  EXPECT_EQ(draw().quads, 1u) << "the placeholder";
  *slow.result = ImageLoadResult(decoded(8, 8));
  // The placeholder is built anew per draw and never kept, so it is gone as soon as the source
  // answers.
  Drawn loaded = draw();
  EXPECT_EQ(loaded.quads, 0u);
  EXPECT_EQ(loaded.images.size(), 1u);
}

TEST_F(ImgTest, AQuickLoadNeverShowsTheLoadingPlaceholder) {
  SlowSource slow;
  open([&] { return AnyElement(img(slow.source()).id("quick").with_loading([] { return AnyElement(swatch(10)); })); });
  draw();
  advance(Duration(0, 150'000'000));
  *slow.result = ImageLoadResult(decoded(8, 8));
  // This draw finds the image at 150 ms and resets the loading state, which drops the pending
  // wake.
  EXPECT_EQ(draw().quads, 0u);
  // The clock now stands at 250 ms, past the 200 ms at which the wake would have come.
  advance(Duration(0, 100'000'000));
  EXPECT_FALSE(view_woken()) << "the delay's wake was dropped with the load";
}

// Carries no data; it only gives the provider an entity to hold.
struct PictureStore {};

// A provider that answers every resource with a picture of its own, counting the loads.
ImageCacheProvider store_provider(Entity<PictureStore> store, std::shared_ptr<const DecodedImage> picture,
                                  std::shared_ptr<int> loads) {
  // The load function ignores the resource it is asked for, so the paths named in the test need
  // not exist.
  return ImageCacheProvider{
      std::move(store),
      std::make_shared<
          const std::function<std::optional<ImageLoadResult>(AnyEntity, const ImageResource&, Window&, App&)>>(
          [picture, loads](AnyEntity, const ImageResource&, Window&, App&) -> std::optional<ImageLoadResult> {
            ++*loads;
            return ImageLoadResult(picture);
          })};
}

TEST_F(ImgTest, ImagesLoadThroughTheInnermostProviderUnlessTheyNameTheirOwn) {
  Entity<PictureStore> store = test.borrow()->new_entity<PictureStore>([](auto&) { return PictureStore{}; });
  auto outer_loads = std::make_shared<int>(0), own_loads = std::make_shared<int>(0);
  // The two pictures differ in shape, so the drawn size tells which provider an image came
  // through.
  std::shared_ptr<const DecodedImage> wide = decoded(7, 3), tall = decoded(3, 7);
  open([&] {
    Div offering = div().image_cache_provider(
        [&](ElementWindow&, App&) { return std::optional(store_provider(store, wide, outer_loads)); });
    offering.children().emplace_back(img(image_file("/anywhere/a.png")));
    offering.children().emplace_back(
        img(image_file("/anywhere/b.png")).image_cache_provider(store_provider(store, tall, own_loads)));
    Div outside = div();
    outside.children().emplace_back(std::move(offering));
    // Stands after the div that offers the provider and must not be served by it: the provider's
    // scope has ended by then, and the asset cache finds no such file.
    outside.children().emplace_back(img(image_file("/nonexistent/c.png")));
    return AnyElement(std::move(outside));
  });
  Drawn drawn = draw();
  ASSERT_EQ(drawn.images.size(), 2u) << "the image outside the div loads from the asset cache";
  EXPECT_EQ(drawn.images[0].size, (Size<float>{7, 3}));
  EXPECT_EQ(drawn.images[1].size, (Size<float>{3, 7}));
  // Layout and paint each resolve the image, so the test asks only that the provider was used, not
  // how often.
  EXPECT_GT(*outer_loads, 0);
  EXPECT_GT(*own_loads, 0);
  test.run_until_parked();  // the asset cache's load of the image outside ends
}

// Writes a PNG of the given size into the folder and returns its path. Red grows by 4 per column,
// which fits a byte up to column 63; the widths of 40 and 30 used here stay below that.
std::filesystem::path save_png(const std::filesystem::path& folder, uint32_t width, uint32_t height) {
  std::filesystem::path file = folder / "picture.png";
  host::shell::testing::save_picture(
      host::shell::testing::make_picture(width, height,
                                         [](uint32_t x, uint32_t) {
                                           return host::shell::testing::Rgb{static_cast<uint8_t>(x * 4), 80, 160};
                                         }),
      file);
  return file;
}

TEST_F(ImgTest, AFileIsReadDecodedAndShownOnceLoaded) {
  // The folder must outlive the load, which reads the file after the first draw.
  base::testing::TempDir folder;
  const std::filesystem::path file = save_png(folder.path(), 40, 20);
  open([&] { return AnyElement(img(image_file(SharedString(file.string())))); });
  EXPECT_TRUE(draw().images.empty()) << "still loading";
  // The image has no id, so no loading delay was armed and the wake must come from the load
  // itself.
  EXPECT_TRUE(view_woken()) << "the view is told when the load ends";
  Drawn drawn = draw();
  ASSERT_EQ(drawn.images.size(), 1u);
  EXPECT_EQ(drawn.images[0], (SceneBounds{{0, 0}, {40, 20}}));
}

TEST_F(ImgTest, AFailedLoadShowsTheFallbackEvenWithoutAnIdAndIsLoggedOnce) {
  open([] {
    return AnyElement(img(image_file("/nonexistent/picture.png")).with_fallback([] { return AnyElement(swatch(12)); }));
  });
  // Drops whatever was logged while the window opened, so the count below covers this load alone.
  LogCapture::installed().take();
  draw();
  test.run_until_parked();
  Drawn failed = draw();
  EXPECT_TRUE(failed.images.empty());
  EXPECT_EQ(failed.quads, 1u) << "the fallback";
  // One more draw of the failed image, to show that the error is not logged again for each draw.
  draw();
  std::vector<std::string> errors = logged_errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].starts_with("Failed to load asset: Io(")) << errors[0];
}

// An HTTP client for loopback addresses, as the program's own would answer.
class LoopbackHttpClient final : public HttpClient {
 public:
  // Only the address of the request is used; its other parts play no role in these tests.
  HttpResponseFuture send(HttpRequest request) override { return get(std::move(request.uri)); }
  std::optional<std::string> user_agent() const override { return std::nullopt; }
  std::optional<std::string> proxy() const override { return std::nullopt; }

 private:
  // Takes the address by value, so the coroutine owns it. The request itself blocks until the
  // server answers, which works because the server runs on its own thread.
  static Async<base::Result<HttpResponse>> get(std::string uri) {
    // The search begins behind the scheme, whose own slashes would otherwise match. What precedes
    // the found slash names the server, and the rest is the path to get.
    const size_t path_at = uri.find('/', std::string_view("http://").size());
    httplib::Client client(uri.substr(0, path_at));
    httplib::Result answer = client.Get(uri.substr(path_at));
    // Only a missing answer is an error here. A status such as 404 is passed on as a normal
    // response for the loader to judge.
    if (!answer) co_return base::Error("no answer from " + uri);
    co_return HttpResponse{static_cast<uint16_t>(answer->status), {}, answer->body};
  }
};

TEST_F(ImgTest, AddressesAreFetchedWithTheAppsClientAndBadAnswersKeepTheirFirstLine) {
  base::testing::TempDir folder;
  const std::filesystem::path file = save_png(folder.path(), 30, 10);
  std::string png;
  {
    // Read in binary mode, so the bytes served are exactly those of the file.
    std::ifstream in(file, std::ios::binary);
    png.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  httplib::Server server;
  server.Get("/picture.png",
             [&](const httplib::Request&, httplib::Response& res) { res.set_content(png, "image/png"); });
  server.Get("/missing.png", [](const httplib::Request&, httplib::Response& res) {
    res.status = 404;
    // The first line ends in spaces and a carriage return and is followed by markup; the expected
    // message below keeps just its words.
    res.set_content("Not Found  \r\n<html><body>no such picture</body></html>\n", "text/html");
  });
  // Binding before the thread starts makes the port known here and lets the system choose a free
  // one.
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::yield();
  test.borrow()->set_http_client(std::make_shared<LoopbackHttpClient>());
  const std::string origin = "http://127.0.0.1:" + std::to_string(port);

  // Neither image has an id or a placeholder, so the failed one leaves nothing in the scene and
  // the sprite count below stays at one.
  open([&] {
    Div row = div();
    row.children().emplace_back(img(image_uri(SharedString(origin + "/picture.png"))));
    row.children().emplace_back(img(image_uri(SharedString(origin + "/missing.png"))));
    return AnyElement(std::move(row));
  });
  LogCapture::installed().take();
  draw();
  // Runs both fetches to their end, so the next draw finds one image and one error.
  test.run_until_parked();
  Drawn drawn = draw();
  ASSERT_EQ(drawn.images.size(), 1u);
  EXPECT_EQ(drawn.images[0].size, (Size<float>{30, 10}));
  std::vector<std::string> errors = logged_errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Failed to load asset: BadStatus { uri: \"" + origin +
                           "/missing.png\", status: 404, body: \"Not Found\" }");
  // Stopping makes listen_after_bind return; without it the join would wait forever.
  server.stop();
  serving.join();
}

TEST_F(ImgTest, OnlyWebAddressesAreFetched) {
  // A client is set, so the refusal cannot be put down to having none.
  test.borrow()->set_http_client(std::make_shared<LoopbackHttpClient>());
  open([] { return AnyElement(img(image_uri("file:///etc/passwd"))); });
  LogCapture::installed().take();
  draw();
  test.run_until_parked();
  EXPECT_TRUE(draw().images.empty());
  std::vector<std::string> errors = logged_errors();
  ASSERT_EQ(errors.size(), 1u);
  // The message shows that the address was turned down for its scheme, and not that a fetch was
  // tried and failed.
  EXPECT_NE(errors[0].find("only http and https addresses are fetched"), std::string::npos) << errors[0];
}

}  // namespace
}  // namespace brix
