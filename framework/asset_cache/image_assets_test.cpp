#include "framework/asset_cache/image_assets.h"

#include <vips/vips.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "base/testing/temp_dir.h"
#include "framework/testing/log_capture.h"
#include "framework/testing/test_app.h"
#include "framework/testing/worker_pool_dispatcher.h"
#include "host/shell/image_library.h"

namespace brix {
namespace {

using testing::LogCapture;
using AssetBytes = std::vector<uint8_t>;

AssetBytes red_png_bytes(int side) {
  EXPECT_TRUE(host::shell::start_image_library().ok());
  AssetBytes pixels;
  for (int i = 0; i < side * side; ++i) pixels.insert(pixels.end(), {255, 0, 0, 255});
  std::unique_ptr<VipsImage, decltype(&g_object_unref)> image(
      vips_image_new_from_memory_copy(pixels.data(), pixels.size(), side, side, 4, VIPS_FORMAT_UCHAR), &g_object_unref);
  void* buffer = nullptr;
  size_t size = 0;
  EXPECT_EQ(vips_image_write_to_buffer(image.get(), ".png", &buffer, &size, nullptr), 0);
  AssetBytes bytes(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + size);
  g_free(buffer);
  return bytes;
}

// A view that counts its notifications, and where they ran.
struct NotifiedView {
  int notified = 0;
  bool on_main_thread = true;
};

// An App with one window and views that ask for images while they render; background work
// on the test's thread, or on real workers.
struct ImageAssetFixture {
  explicit ImageAssetFixture(size_t workers = 0) {
    if (workers > 0) {
      this->workers = std::make_shared<testing::WorkerPoolDispatcher>(platform->dispatcher(), workers);
      platform->set_dispatcher(this->workers);
    }
    cell = App::create(platform);
    AppMut app = borrow();
    window = testing::open_test_window(*app).id;
  }

  AppMut borrow() { return cell->borrow_mut(); }
  bool run_until_parked() { return platform->dispatcher()->run_until_parked(); }

  Entity<NotifiedView> new_view() {
    AppMut app = borrow();
    Entity<NotifiedView> view = app->new_entity<NotifiedView>([](Context<NotifiedView>&) { return NotifiedView{}; });
    subscriptions.push_back(app->observe(view, [main = std::this_thread::get_id()](Entity<NotifiedView> v, App& app) {
      app.update_entity(v, [main](NotifiedView& counts, Context<NotifiedView>&) {
        ++counts.notified;
        counts.on_main_thread = counts.on_main_thread && std::this_thread::get_id() == main;
      });
    }));
    return view;
  }

  // What the view gets when it renders this frame.
  std::optional<ImageLoadResult> render(const Entity<NotifiedView>& view, const ImageSource& source,
                                        std::optional<ImageCacheProvider> provider = std::nullopt) {
    AppMut app = borrow();
    std::optional<ImageLoadResult> answer;
    EXPECT_TRUE(app->update_window(window, [&](AnyView, Window& w, App& a) {
      w.push_view(view.entity_id());
      answer = img_load_through_asset_cache(source, std::move(provider), w, a);
      w.pop_view();
    }));
    return answer;
  }

  NotifiedView counts(const Entity<NotifiedView>& view) { return borrow()->read_entity(view); }

  std::shared_ptr<TestPlatform> platform = std::make_shared<TestPlatform>();
  std::shared_ptr<testing::WorkerPoolDispatcher> workers;
  std::shared_ptr<AppCell> cell;
  WindowId window;
  std::vector<Subscription> subscriptions;
};

std::shared_ptr<const DecodedImage> decoded_image_of(const std::optional<ImageLoadResult>& answer) {
  if (!answer) return nullptr;
  const auto* image = std::get_if<std::shared_ptr<const DecodedImage>>(&*answer);
  return image ? *image : nullptr;
}

TEST(ImageAssetsTest, ViewsAskingForTheSameBytesShareOneLoadAndAreNotifiedOnce) {
  ImageAssetFixture fixture;
  Entity<NotifiedView> first = fixture.new_view();
  Entity<NotifiedView> second = fixture.new_view();
  const AssetBytes png = red_png_bytes(2);
  // Two records of the same bytes, one of them declaring another format.
  ImageSource as_png = EncodedImage::make(ImageFormat::Png, png);
  ImageSource as_gif = EncodedImage::make(ImageFormat::Gif, png);

  EXPECT_FALSE(fixture.render(first, as_png));
  EXPECT_FALSE(fixture.render(first, as_png)) << "asked again while pending";
  EXPECT_FALSE(fixture.render(second, as_gif));
  fixture.run_until_parked();

  EXPECT_EQ(fixture.counts(first).notified, 1);
  EXPECT_EQ(fixture.counts(second).notified, 1);
  std::shared_ptr<const DecodedImage> image = decoded_image_of(fixture.render(first, as_png));
  ASSERT_TRUE(image);
  EXPECT_EQ(decoded_image_of(fixture.render(second, as_gif)), image) << "one load, one decoded image";
  EXPECT_EQ(image->frames[0].bgra, (AssetBytes{0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255}));
}

TEST(ImageAssetsTest, RecordsWhoseIdsCollideKeepTheirOwnLoads) {
  ImageAssetFixture fixture;
  Entity<NotifiedView> view = fixture.new_view();
  auto real = EncodedImage::make(ImageFormat::Png, red_png_bytes(1));
  // Another image forged to carry the same id.
  auto forged = std::make_shared<const EncodedImage>(EncodedImage{red_png_bytes(3), real->id, ImageFormat::Png});
  EXPECT_FALSE(fixture.render(view, real));
  EXPECT_FALSE(fixture.render(view, forged));
  fixture.run_until_parked();
  EXPECT_EQ(decoded_image_of(fixture.render(view, real))->frames[0].width, 1u);
  EXPECT_EQ(decoded_image_of(fixture.render(view, forged))->frames[0].width, 3u);
}

TEST(ImageAssetsTest, ADecodedImageIsAnsweredAtOnceWithoutANotification) {
  ImageAssetFixture fixture;
  Entity<NotifiedView> view = fixture.new_view();
  std::shared_ptr<const DecodedImage> image = DecodedImage::from_rgba(1, 1, {1, 2, 3, 4});
  EXPECT_EQ(decoded_image_of(fixture.render(view, image)), image);
  EXPECT_EQ(image->frames[0].bgra, (AssetBytes{3, 2, 1, 4}));
  fixture.run_until_parked();
  EXPECT_EQ(fixture.counts(view).notified, 0);
}

TEST(ImageAssetsTest, CorruptBytesFailOnceAndKeepFailing) {
  LogCapture& log = LogCapture::installed();
  ImageAssetFixture fixture;
  Entity<NotifiedView> view = fixture.new_view();
  ImageSource corrupt = EncodedImage::make(ImageFormat::Png, AssetBytes{1, 2, 3});
  log.take();
  EXPECT_FALSE(fixture.render(view, corrupt));
  fixture.run_until_parked();

  std::vector<std::string> failures;
  for (const LogCapture::Line& line : log.take()) {
    if (line.target == "brix::asset_cache") failures.push_back(line.message);
  }
  EXPECT_EQ(failures, std::vector<std::string>{"Failed to load asset: Other(creating image decoder: not a PNG image)"});
  for (int frame = 0; frame < 2; ++frame) {
    std::optional<ImageLoadResult> answer = fixture.render(view, corrupt);
    ASSERT_TRUE(answer);
    const auto* error = std::get_if<ImageLoadError>(&*answer);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->debug_text(), "Other(creating image decoder: not a PNG image)");
  }
  fixture.run_until_parked();
  EXPECT_TRUE(log.take().empty()) << "no second load";
}

TEST(ImageAssetsTest, ALoadOnAWorkerComesBackOnTheMainThreadInsideAnUpdate) {
  ImageAssetFixture fixture(4);
  Entity<NotifiedView> view = fixture.new_view();
  std::atomic<bool> ran_on_main{true};
  // A load of the cache's own, to see which thread runs it.
  AssetCacheEntry<int> entry = [&] {
    AppMut app = fixture.borrow();
    return AssetCache::spawn_load(*app, poll_fn([&ran_on_main, main = std::this_thread::get_id()](const Waker&) {
      ran_on_main = std::this_thread::get_id() == main;
      return Poll<int>(7);
    }));
  }();
  ImageSource image = EncodedImage::make(ImageFormat::Png, red_png_bytes(2));
  {
    AppMut app = fixture.borrow();
    ASSERT_TRUE(app->update_window(fixture.window, [&](AnyView, Window& w, App&) {
      w.push_view(view.entity_id());
      EXPECT_EQ(AssetCache::use_load(entry, w), std::nullopt);
      w.pop_view();
    }));
  }
  EXPECT_FALSE(fixture.render(view, image));

  // The worker hands the output over through the main thread's queue.
  for (;;) {
    const size_t seen = fixture.workers->main_thread_dispatches();
    fixture.run_until_parked();
    if (decoded_image_of(fixture.render(view, image)) && fixture.counts(view).notified == 2) break;
    fixture.workers->wait_for_main_thread_work(seen);
  }
  EXPECT_FALSE(ran_on_main.load()) << "the load ran on a worker";
  EXPECT_TRUE(fixture.counts(view).on_main_thread) << "the view was notified on the main thread";
  EXPECT_EQ(fixture.counts(view).notified, 2) << "once for each load";
}

TEST(ImageAssetsTest, DroppingTheEntryCancelsTheLoadAndItsCompletion) {
  ImageAssetFixture fixture;
  Entity<NotifiedView> view = fixture.new_view();
  bool loaded = false;
  {
    AppMut app = fixture.borrow();
    std::optional<AssetCacheEntry<int>> entry = AssetCache::spawn_load(*app, poll_fn([&loaded](const Waker&) {
      loaded = true;
      return Poll<int>(1);
    }));
    ASSERT_TRUE(app->update_window(fixture.window, [&](AnyView, Window& w, App&) {
      w.push_view(view.entity_id());
      EXPECT_EQ(AssetCache::use_load(*entry, w), std::nullopt);
      w.pop_view();
    }));
    entry.reset();
  }
  fixture.run_until_parked();
  EXPECT_FALSE(loaded);
  EXPECT_EQ(fixture.counts(view).notified, 0);
}

TEST(ImageAssetsTest, SvgFilesAreReadByPathAndAMissingOneIsAnUnloggedError) {
  LogCapture& log = LogCapture::installed();
  base::testing::TempDir dir;
  const std::string path = (dir.path() / "icon.svg").string();
  std::ofstream(path) << "<svg/>";
  ImageAssetFixture fixture;
  Entity<NotifiedView> view = fixture.new_view();
  log.take();
  auto ask = [&](const std::string& file) {
    AppMut app = fixture.borrow();
    std::optional<SvgFileResult> answer;
    EXPECT_TRUE(app->update_window(fixture.window, [&](AnyView, Window& w, App& a) {
      w.push_view(view.entity_id());
      answer = AssetCache::use_load(a.fetch_asset<SvgFileAsset>(SharedString(file)), w);
      w.pop_view();
    }));
    return answer;
  };
  EXPECT_FALSE(ask(path));
  EXPECT_FALSE(ask(path + ".missing"));
  fixture.run_until_parked();

  std::optional<SvgFileResult> found = ask(path);
  ASSERT_TRUE(found);
  ASSERT_TRUE(std::holds_alternative<std::shared_ptr<const AssetBytes>>(*found));
  EXPECT_EQ(*std::get<std::shared_ptr<const AssetBytes>>(*found), (AssetBytes{'<', 's', 'v', 'g', '/', '>'}));
  std::optional<SvgFileResult> missing = ask(path + ".missing");
  ASSERT_TRUE(missing);
  ASSERT_TRUE(std::holds_alternative<std::shared_ptr<const base::Error>>(*missing));
  EXPECT_NE(std::get<std::shared_ptr<const base::Error>>(*missing)->to_string().find("No such file or directory"),
            std::string::npos);
  for (const LogCapture::Line& line : log.take()) EXPECT_NE(line.target, "brix::asset_cache") << line.message;
}

// The failure of a load that ended, and the lines the asset cache logged for it.
std::string failure_of(const std::optional<ImageLoadResult>& answer) {
  if (!answer) return "pending";
  const auto* error = std::get_if<ImageLoadError>(&*answer);
  return error ? error->debug_text() : "decoded";
}

TEST(ImageAssetsTest, ImageResourcesAreReadFetchedOrTakenFromTheAssetSource) {
  LogCapture& log = LogCapture::installed();
  base::testing::TempDir dir;
  const std::string png_path = (dir.path() / "red.png").string();
  const AssetBytes png = red_png_bytes(2);
  std::ofstream(png_path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
  const std::string svg_path = (dir.path() / "page.svg").string();
  std::ofstream(svg_path) << "<svg xmlns='http://www.w3.org/2000/svg' width='2' height='2'/>";
  const std::string html_path = (dir.path() / "page.html").string();
  std::ofstream(html_path) << "<html>not found</html>";
  ImageAssetFixture fixture;
  Entity<NotifiedView> view = fixture.new_view();
  using Kind = ImageResource::Kind;
  struct Case {
    ImageResource resource;
    std::string answer;
  };
  const std::vector<Case> cases = {
      {{Kind::Path, SharedString(png_path)}, "decoded"},
      {{Kind::Path, SharedString(svg_path)}, "decoded"},
      {{Kind::Path, SharedString(html_path)}, "Svg(not an image in a known format)"},
      {{Kind::Path, SharedString(png_path + ".missing")},
       "Io(reading " + png_path + ".missing: No such file or directory (os error 2))"},
      {{Kind::Embedded, SharedString("icons/none.png")}, "Asset(Embedded resource not found: icons/none.png)"},
      {{Kind::Uri, SharedString("https://user:secret@example.invalid/a.png")},
       "Other(loading image asset from https://example.invalid/a.png: No HttpClient available)"},
      {{Kind::Uri, SharedString("file:///etc/passwd")},
       "Other(loading image asset from file:///etc/passwd: only http and https addresses are fetched)"},
  };
  log.take();
  for (const Case& c : cases) EXPECT_FALSE(fixture.render(view, c.resource)) << c.resource.text.view();
  fixture.run_until_parked();
  size_t failures = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(failure_of(fixture.render(view, c.resource)), c.answer) << c.resource.text.view();
    if (c.answer != "decoded") ++failures;
  }
  size_t logged = 0;
  for (const LogCapture::Line& line : log.take()) {
    if (line.target != "brix::asset_cache") continue;
    ++logged;
    EXPECT_EQ(line.message.find("secret"), std::string::npos) << line.message;
  }
  EXPECT_EQ(logged, failures) << "each failure logged once";
}

TEST(ImageAssetsTest, AProviderTakesImageResourcesButNotEncodedImages) {
  ImageAssetFixture fixture;
  Entity<NotifiedView> view = fixture.new_view();
  std::shared_ptr<const DecodedImage> provided = DecodedImage::from_rgba(1, 1, {0, 255, 0, 255});
  int asked = 0;
  auto provider = [&] {
    return ImageCacheProvider{
        AnyEntity(view),
        std::make_shared<
            const std::function<std::optional<ImageLoadResult>(AnyEntity, const ImageResource&, Window&, App&)>>(
            [&](AnyEntity, const ImageResource&, Window&, App&) -> std::optional<ImageLoadResult> {
              ++asked;
              return ImageLoadResult(provided);
            })};
  };
  EXPECT_EQ(
      decoded_image_of(fixture.render(view, ImageResource{ImageResource::Kind::Path, "/nowhere.png"}, provider())),
      provided);
  ImageSource encoded = EncodedImage::make(ImageFormat::Png, red_png_bytes(1));
  EXPECT_FALSE(fixture.render(view, encoded, provider()));
  fixture.run_until_parked();
  EXPECT_NE(decoded_image_of(fixture.render(view, encoded, provider())), nullptr);
  EXPECT_EQ(asked, 1);
}

}  // namespace
}  // namespace brix
