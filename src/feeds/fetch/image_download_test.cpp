#include "src/feeds/fetch/image_download.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/testing/temp_dir.h"
#include "host/shell/testing/eventually.h"
#include "src/feeds/fetch/fetch_test_support.h"
#include "src/feeds/image_names/image_file_name.h"
#include "src/service/net/errors.h"

namespace kivora::net {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using base::testing::read_file;
using base::testing::TempDir;
using base::testing::write_file;
using host::shell::testing::eventually;
using testing::Script;
using testing::StallingServer;
using testing::TestServer;

const std::string kPngSignature = "\x89PNG\r\n\x1a\n";

std::string png(size_t size) {
  std::string bytes = kPngSignature;
  while (bytes.size() < size) bytes.push_back(static_cast<char>(bytes.size() * 31 % 251));
  return bytes;
}

// The regular files under the folder, relative to it.
std::vector<std::string> files_under(const fs::path& dir) {
  std::vector<std::string> files;
  std::error_code error;
  for (fs::recursive_directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
    if (it->is_regular_file()) files.push_back(fs::relative(it->path(), dir).string());
  }
  return files;
}

class ImageDownloadTest : public testing::FetchFixture {
 protected:
  ImageDownload download(const std::string& url, const std::string& absolute, ImageTag tag = ImageTag::Wallpaper) {
    return run(download_image_into(cache_.path(), net_, url, absolute, FetchPriority{1, -5, 0}, tag));
  }

  TempDir cache_;
};

TEST_F(ImageDownloadTest, StoresTheImageUnderItsDayFolderName) {
  const std::string image = png(1024 * 1024 + 17);  // arrives in several pieces
  TestServer server;
  Script path(server, "/images/photo.JPEG", {{200, image}, {200, "\xff\xd8\xff"}});
  server.start();
  const std::string url = "/images/photo.JPEG?w=1920";

  const auto before = json::UtcTime::now();
  // The refresh's tag comes back as it went, whatever its byte.
  auto got = download(url, server.url(url), static_cast<ImageTag>(7));
  const auto after = json::UtcTime::now();
  ASSERT_TRUE(got.file.ok()) << got.file.error().to_string();
  EXPECT_EQ(got.url, url);
  EXPECT_EQ(got.tag, static_cast<ImageTag>(7));
  EXPECT_EQ(got.elapsed_ms, 0u) << "the manual clock did not move";
  const std::string name = got.file->file;
  EXPECT_EQ(name, app::image_file_name(url));
  EXPECT_TRUE(name.ends_with(".JPEG"));
  EXPECT_LE(before, got.file->downloaded_at);
  EXPECT_LE(got.file->downloaded_at, after);
  EXPECT_TRUE(read_file(cache_ / name) == image);
  EXPECT_EQ(files_under(cache_.path()), std::vector<std::string>{name}) << "no temporary file stays";

  // The same address again on the same day replaces the file.
  auto again = download(url, server.url(url));
  ASSERT_TRUE(again.file.ok()) << again.file.error().to_string();
  EXPECT_EQ(again.file->file, name);
  EXPECT_EQ(read_file(cache_ / name), "\xff\xd8\xff") << "three bytes are a JPEG";
  EXPECT_EQ(files_under(cache_.path()), std::vector<std::string>{name});
}

TEST_F(ImageDownloadTest, BodiesThatAreNoImagesAreRefusedAtOnce) {
  const std::string prolog = "<?xml version=\"1.0\"?>\n<!--" + std::string(600, '-') + "-->\n";
  const std::string bodies[] = {
      "<!DOCTYPE html><html><body><h1>Service unavailable</h1></body></html>",
      "",
      std::string("RIFF\x10\0\0\0WAVEfmt ", 16),
      prolog + "<svg xmlns=\"http://www.w3.org/2000/svg\"/>",
      "<SVG xmlns=\"http://www.w3.org/2000/svg\"/>",
  };
  TestServer server;
  std::vector<std::unique_ptr<Script>> paths;
  for (size_t i = 0; i < std::size(bodies); ++i) {
    paths.push_back(
        std::make_unique<Script>(server, "/" + std::to_string(i), std::vector<Script::Answer>{{200, bodies[i]}}));
  }
  server.start();
  for (size_t i = 0; i < std::size(bodies); ++i) {
    SCOPED_TRACE(i);
    const std::string url = server.url("/" + std::to_string(i));
    auto got = download(url, url);
    ASSERT_FALSE(got.file.ok());
    EXPECT_EQ(got.file.error().to_string(),
              "GET " + url + ": not an image (" + std::to_string(bodies[i].size()) + " bytes)");
    EXPECT_NE(got.file.error().kind<Permanent>(), nullptr);
    EXPECT_EQ(paths[i]->seen().size(), 1u) << "not repeated";
  }
  EXPECT_TRUE(files_under(cache_.path()).empty());
  EXPECT_TRUE(clock_->sleeps().empty());
}

TEST_F(ImageDownloadTest, SvgTextIsKeptAsAnImage) {
  const std::string svg = "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"/>";
  const std::string page = "<html><body><svg viewBox=\"0 0 1 1\"/></body></html>";
  TestServer server;
  Script icon(server, "/icon.svg", {{200, svg}});
  Script html(server, "/page", {{200, page}});
  server.start();
  for (const auto& [path, body] : {std::pair{"/icon.svg", svg}, std::pair{"/page", page}}) {
    auto got = download(path, server.url(path));
    ASSERT_TRUE(got.file.ok()) << got.file.error().to_string();
    EXPECT_EQ(read_file(cache_ / got.file->file), body);
  }
}

TEST_F(ImageDownloadTest, BodyOverTheCapIsRefusedAndLeavesNothing) {
  const size_t cap = download_client_profile().max_body_bytes;
  ASSERT_EQ(cap, 64u * 1024 * 1024);
  TestServer server;
  std::atomic<int> requests{0};
  server.server().Get("/huge.png", [&](const httplib::Request&, httplib::Response& response) {
    ++requests;
    response.set_content_provider(cap + 1, "image/png", [](size_t offset, size_t length, httplib::DataSink& sink) {
      std::string piece = offset == 0 ? png(std::min<size_t>(length, 64 * 1024))
                                      : std::string(std::min<size_t>(length, 64 * 1024), '\x42');
      return sink.write(piece.data(), piece.size());
    });
  });
  server.start();
  const std::string url = server.url("/huge.png");
  auto got = download(url, url);
  ASSERT_FALSE(got.file.ok());
  EXPECT_EQ(got.file.error().to_string(), "GET " + url + ": response body larger than 67108864 bytes");
  EXPECT_NE(got.file.error().kind<Permanent>(), nullptr);
  EXPECT_EQ(requests, 1);
  EXPECT_TRUE(files_under(cache_.path()).empty()) << "the partial temporary file is removed";
}

TEST_F(ImageDownloadTest, ElapsedTimeCoversThePermitWaitAndTheRetries) {
  clock_->set_auto_advance(false);
  net_.limiter = Limiter::create(1);
  std::optional<Permit> held;
  held.emplace(run(net_.limiter->acquire({})));
  TestServer server;
  Script path(server, "/a.png", {{500}, {200, png(100)}});
  server.start();

  auto task = runtime_->handle().spawn(download_image_into(cache_.path(), net_, "/a.png", server.url("/a.png"),
                                                           FetchPriority{1, 0, 0}, ImageTag::Wallpaper));
  ASSERT_TRUE(eventually([&] { return net_.limiter->waiting() == 1; }));
  clock_->advance(3s);
  held.reset();
  ASSERT_TRUE(eventually([&] { return clock_->sleeping() == 1; })) << "the wait after the 500";
  clock_->advance(1s);
  auto got = runtime_->handle().block_on(task.join()).take().take();
  ASSERT_TRUE(got.file.ok()) << got.file.error().to_string();
  EXPECT_EQ(got.elapsed_ms, 4000u);
  EXPECT_EQ(path.seen().size(), 2u);
}

TEST_F(ImageDownloadTest, AbortedDownloadLeavesNoFile) {
  StallingServer server(png(300 * 1024), 1024 * 1024);
  auto task = runtime_->handle().spawn(
      download_image_into(cache_.path(), net_, "/stall.png", server.url(), FetchPriority{}, ImageTag::Wallpaper));
  ASSERT_TRUE(eventually([&] { return !files_under(cache_.path()).empty(); }))
      << "the first bytes reach the temporary file";
  EXPECT_TRUE(files_under(cache_.path())[0].ends_with(".tmp"));
  task.abort();
  auto joined = runtime_->handle().block_on(task.join()).take();
  EXPECT_EQ(joined.error().to_string(), "task was cancelled");
  EXPECT_TRUE(eventually([&] { return files_under(cache_.path()).empty(); }));
  EXPECT_EQ(net_.limiter->active(), 0u);
}

TEST_F(ImageDownloadTest, CacheThatCannotBeWrittenFailsWithoutRepeats) {
  write_file(cache_ / "cache", "a file where the cache folder should be");
  TestServer server;
  Script path(server, "/a.png", {{200, png(100)}});
  server.start();
  auto got = run(download_image_into(cache_ / "cache", net_, "/a.png", server.url("/a.png"), FetchPriority{},
                                     ImageTag::Wallpaper));
  ASSERT_FALSE(got.file.ok());
  const std::string day = app::image_file_name("/a.png").substr(0, 8);
  EXPECT_EQ(got.file.error().outermost(), "create " + (cache_ / "cache" / day).string());
  EXPECT_EQ(path.seen().size(), 1u);
  EXPECT_TRUE(clock_->sleeps().empty());
}

}  // namespace
}  // namespace kivora::net
