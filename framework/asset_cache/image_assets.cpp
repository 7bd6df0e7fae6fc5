/*
 * Loads images and SVG files for the asset cache and picks the way to an image for each kind of
 * source. Each asset type supplies a hash of its source and a spawn_load that packs what the work
 * needs into a future, which AssetCache runs in the background. Resources are first brought to
 * plain bytes, from the web, a file or the embedded assets, and then decoded by what the bytes
 * contain; encoded images are decoded by their stated format. Failures travel as ordinary outputs,
 * so they are cached and handed out like images.
 */
#include "framework/asset_cache/image_assets.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <span>
#include <string_view>

#include "base/fx_hash.h"
#include "base/redact_url.h"
#include "framework/app/http_client.h"
#include "framework/asset_cache/image_decoding.h"
#include "framework/assets/asset_source.h"
#include "framework/svg_renderer/svg_renderer.h"
#include "host/shell/image_decoder.h"

namespace brix {
namespace {

using host::shell::ImageCodec;

std::string error_text(const std::shared_ptr<const base::Error>& error) { return error->to_string(); }

base::Result<std::vector<uint8_t>> read_whole_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return base::Error::from_errno(errno).context(fmt::format("reading {}", path));
  // Stream buffer iterators copy the bytes unformatted, so whitespace bytes are kept.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) return base::Error::from_errno(errno).context(fmt::format("reading {}", path));
  return bytes;
}

// A load that runs once, to its end, on the thread that polls it.
template <class F>
auto run_once(F work) {
  // The first poll already returns the finished result, so the waker is not needed.
  return poll_fn([work = std::move(work)](const Waker&) mutable { return Poll<decltype(work())>(work()); });
}

// An error page's first line says what went wrong; the rest is markup.
std::string first_line(std::string_view body) {
  // Without a newline find gives npos, and substr then takes the whole body.
  std::string line(body.substr(0, body.find('\n')));
  // Drops the carriage return and other trailing blanks: "Not Found\r\n<html>" gives "Not Found".
  // For a blank line npos + 1 is 0, so everything is erased.
  line.erase(line.find_last_not_of(" \t\r\n\f\v") + 1);
  return line;
}

ImageLoadError other_error(base::Error error) {
  return ImageLoadError{ImageLoadError::Other{std::make_shared<const base::Error>(std::move(error))}};
}

std::optional<ImageCodec> raster_codec_of(std::span<const uint8_t> bytes) {
  // The length is checked before the comparison, so short or empty input simply fails to match.
  // Bytes are compared as unsigned because signatures such as 0x89 may be negative in a plain
  // char.
  auto starts = [bytes](std::string_view head, size_t at = 0) {
    return bytes.size() >= at + head.size() &&
           std::equal(head.begin(), head.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                      [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
  };
  if (starts("\x89PNG\r\n\x1a\n")) return ImageCodec::png;
  if (starts("\xff\xd8\xff")) return ImageCodec::jpeg;
  if (starts("GIF87a") || starts("GIF89a")) return ImageCodec::gif;
  // RIFF is a container that also carries sound and video, so the name at offset 8 must match as
  // well.
  if (starts("RIFF") && starts("WEBP", 8)) return ImageCodec::webp;
  // The signature's zero byte is tested by itself, since a string literal turned into a
  // string_view ends at its first zero.
  if (starts("II*", 0) && bytes.size() > 3 && bytes[3] == 0) return ImageCodec::tiff;
  // Matching the star at offset 3 proves there are at least four bytes, so reading bytes[2] is in
  // range.
  if (starts("MM") && starts("*", 3) && bytes[2] == 0) return ImageCodec::tiff;
  if (starts("BM")) return ImageCodec::bmp;
  if (bytes.size() >= 4 && bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 1 && bytes[3] == 0) return ImageCodec::ico;
  // The digits 1 to 6 name the plain and raw forms of the bitmap, greymap and pixmap formats.
  if (bytes.size() >= 2 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '6') return ImageCodec::pnm;
  return std::nullopt;
}

// Bytes of no raster format are drawn as SVG only when they open like an XML document: an
// error page or any other text never reaches the SVG parser.
bool looks_like_svg(std::span<const uint8_t> bytes) {
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // A UTF-8 byte order mark may precede the document and is not among the blanks skipped next.
  if (text.starts_with("\xef\xbb\xbf")) text.remove_prefix(3);
  const size_t start = text.find_first_not_of(" \t\r\n");
  // Empty or entirely blank input.
  if (start == std::string_view::npos) return false;
  text.remove_prefix(start);
  // A leading comment is accepted too, but a page that opens with "<!DOCTYPE html>" is not.
  return text.starts_with("<svg") || text.starts_with("<?xml") || text.starts_with("<!--");
}

// Bytes whose format is found from themselves, decoded.
ImageLoadResult decode_detected(std::span<const uint8_t> bytes, const SvgRenderer& svg_renderer) {
  std::optional<ImageCodec> codec = raster_codec_of(bytes);
  if (!codec) {
    // Text that is neither raster nor XML is reported as an Svg error, the kind for whatever no
    // raster codec claimed.
    if (!looks_like_svg(bytes)) {
      return ImageLoadError{ImageLoadError::Svg{std::make_shared<const base::Error>("not an image in a known format")}};
    }
    base::Result<DecodedImage> drawn = svg_renderer.render_to_image(bytes, 1.0f);
    if (!drawn)
      return ImageLoadError{ImageLoadError::Svg{std::make_shared<const base::Error>(std::move(drawn).error())}};
    return std::shared_ptr<const DecodedImage>(std::make_shared<DecodedImage>(std::move(drawn).value()));
  }
  // GIF and WebP go to decoders of their own, as both formats can hold several frames; the other
  // codecs share one decoder.
  base::Result<std::vector<ImageFrame>> frames = *codec == ImageCodec::gif    ? decode_gif_frames(bytes)
                                                 : *codec == ImageCodec::webp ? decode_webp_frames(bytes)
                                                                              : decode_raster_image(bytes, *codec);
  if (!frames) return other_error(std::move(frames).error());
  auto decoded = std::make_shared<DecodedImage>();
  // Taken only after decoding succeeded, so a failed load uses up no id.
  decoded->id = next_image_id();
  decoded->frames = std::move(frames).value();
  return std::shared_ptr<const DecodedImage>(std::move(decoded));
}

// The services a resource load takes with it to the background thread.
struct ResourceServices {
  // Shared ownership keeps each service alive for as long as a load still runs.
  std::shared_ptr<HttpClient> http_client;
  std::shared_ptr<AssetSource> asset_source;
  std::shared_ptr<const SvgRenderer> svg_renderer;
};

// The parameters are taken by value because the coroutine outlives its caller: a reference could
// dangle once it suspends at the request.
Async<ImageLoadResult> load_image_resource(ImageResource resource, ResourceServices services) {
  const std::string text(resource.text.view());
  std::vector<uint8_t> bytes;
  if (resource.kind == ImageResource::Kind::Uri) {
    // Errors carry the redacted address, so no credentials in the URL end up in their text.
    const std::string context = fmt::format("loading image asset from {}", base::redact_url(text));
    // Only the web's own schemes: an address from outside never names a local file.
    if (!text.starts_with("https://") && !text.starts_with("http://")) {
      co_return other_error(base::Error("only http and https addresses are fetched").context(context));
    }
    base::Result<HttpResponse> response = co_await services.http_client->get(text, "", true);
    if (!response) co_return other_error(std::move(response).error().context(context));
    if (response->status < 200 || response->status > 299) {
      // The status and first line are kept as fields, so whoever shows the error can tell a 404
      // from a failed connection.
      co_return ImageLoadError{ImageLoadError::BadStatus{resource.text, response->status, first_line(response->body)}};
    }
    // A body of exactly kImageBodyLimit bytes still passes.
    if (response->body.size() > kImageBodyLimit) {
      co_return other_error(
          base::Error(fmt::format("the body is longer than {} bytes", kImageBodyLimit)).context(context));
    }
    bytes.assign(response->body.begin(), response->body.end());
  } else if (resource.kind == ImageResource::Kind::Path) {
    // The read blocks, which is acceptable because the load is polled on the background executor.
    base::Result<std::vector<uint8_t>> read = read_whole_file(text);
    if (!read)
      co_return ImageLoadError{ImageLoadError::Io{std::make_shared<const base::Error>(std::move(read).error())}};
    bytes = std::move(read).value();
  } else {
    base::Result<std::optional<std::vector<uint8_t>>> found = services.asset_source->load(text);
    // The source can fail, or succeed and report that no such asset exists; both become an Asset
    // error, with different texts.
    if (!found) co_return ImageLoadError{ImageLoadError::Asset{SharedString(found.error().to_string())}};
    if (!*found) co_return ImageLoadError{ImageLoadError::Asset{SharedString("Embedded resource not found: " + text)}};
    bytes = std::move(**found);
  }
  // The three kinds meet here: neither a file extension nor a response header has a say in the
  // format.
  co_return decode_detected(bytes, *services.svg_renderer);
}

}  // namespace

std::string ImageLoadError::debug_text() const {
  struct Describe {
    std::string operator()(const Other& e) const { return fmt::format("Other({})", error_text(e.error)); }
    std::string operator()(const Io& e) const { return fmt::format("Io({})", error_text(e.error)); }
    std::string operator()(const BadStatus& e) const {
      // The log gets the address without its credentials and the start of the body only.
      constexpr size_t kLoggedBody = 256;
      // substr cuts at 256 bytes and returns a shorter body whole.
      return fmt::format("BadStatus {{ uri: {:?}, status: {}, body: {:?} }}", base::redact_url(e.uri.view()), e.status,
                         std::string_view(e.body).substr(0, kLoggedBody));
    }
    std::string operator()(const Asset& e) const { return fmt::format("Asset({})", e.message.view()); }
    std::string operator()(const Image& e) const { return fmt::format("Image({})", error_text(e.error)); }
    std::string operator()(const Svg& e) const { return fmt::format("Svg({})", error_text(e.error)); }
  };
  // Each alternative of `kind` needs an overload in Describe, so adding one without it does not
  // compile.
  return std::visit(Describe{}, kind);
}

// Serves as the failure_text of log_load_failure: nullopt means success, and nothing is logged.
std::optional<std::string> image_load_failure_text(const ImageLoadResult& result) {
  if (const auto* error = std::get_if<ImageLoadError>(&result)) return error->debug_text();
  return std::nullopt;
}

// The id already is a hash of the content, so the bytes are not walked again on each request.
uint64_t EncodedImageAsset::hash_source(const Source& source) { return base::FxHash<uint64_t>()(source.image->id); }

EncodedImageAsset::Load EncodedImageAsset::spawn_load(const Source& source, App& app) {
  // The lambda owns a share of the image and the renderer, so the element may go away while
  // decoding runs.
  auto decode = [image = source.image, renderer = app.shared_svg_renderer()]() -> ImageLoadResult {
    base::Result<std::shared_ptr<DecodedImage>> decoded = decode_image_by_format(*image, *renderer);
    if (!decoded) return other_error(std::move(decoded).error());
    return std::shared_ptr<const DecodedImage>(std::move(decoded).value());
  };
  return AssetCache::spawn_load(app,
                                AssetCache::log_load_failure(run_once(std::move(decode)), image_load_failure_text));
}

uint64_t ImageResourceAsset::hash_source(const Source& resource) {
  base::FxHasher hasher;
  // The kind goes in first, so a path and an address with the same text hash differently.
  hasher.add_word(static_cast<uint64_t>(resource.kind));
  hasher.add_word(base::FxHash<std::string>()(resource.text.view()));
  return hasher.finish();
}

ImageResourceAsset::Load ImageResourceAsset::spawn_load(const Source& resource, App& app) {
  // Collected here because the load runs on another thread and is given no App.
  ResourceServices services{app.http_client(), app.asset_source(), app.shared_svg_renderer()};
  return AssetCache::spawn_load(
      app, AssetCache::log_load_failure(load_image_resource(resource, std::move(services)), image_load_failure_text));
}

uint64_t SvgFileAsset::hash_source(const Source& path) { return base::FxHash<std::string>()(path.view()); }

SvgFileAsset::Load SvgFileAsset::spawn_load(const Source& path, App& app) {
  // Copies the path into the lambda, since `path` is only a reference to the caller's source.
  auto read = [path = std::string(path.view())]() -> SvgFileResult {
    base::Result<std::vector<uint8_t>> bytes = read_whole_file(path);
    if (!bytes) return std::make_shared<const base::Error>(std::move(bytes).error());
    return std::make_shared<const std::vector<uint8_t>>(std::move(bytes).value());
  };
  // Not wrapped in log_load_failure: a read error is not logged here and reaches the requester
  // only as the result.
  return AssetCache::spawn_load(app, run_once(std::move(read)));
}

// Answers nullopt while the image is still loading. The cache then notifies the view being
// rendered when the load ends, so the caller should ask again on its next render.
std::optional<ImageLoadResult> img_load_through_asset_cache(const ImageSource& source,
                                                            std::optional<ImageCacheProvider> provider, Window& window,
                                                            App& app) {
  struct Answer {
    // A reference, so that the const call operator can still move the entity out of the caller's
    // provider.
    std::optional<ImageCacheProvider>& provider;
    Window& window;
    App& app;
    std::optional<ImageLoadResult> operator()(const ImageResource& resource) const {
      // A provider replaces the asset cache for resources only. Moving its entity is fine because
      // visit runs a single overload once.
      if (provider) return (*provider->load)(std::move(provider->entity), resource, window, app);
      return AssetCache::use_load(app.fetch_asset<ImageResourceAsset>(resource), window);
    }
    std::optional<ImageLoadResult> operator()(const std::shared_ptr<const DecodedImage>& image) const {
      // Already decoded, so it is ready at once and no view has to wait.
      return ImageLoadResult(image);
    }
    std::optional<ImageLoadResult> operator()(const std::shared_ptr<const EncodedImage>& image) const {
      return AssetCache::use_load(app.fetch_asset<EncodedImageAsset>(image), window);
    }
    // A custom source decides for itself whether it is ready; nothing is cached on its behalf
    // here.
    std::optional<ImageLoadResult> operator()(const CustomImageSource& custom) const { return (*custom)(window, app); }
  };
  return std::visit(Answer{provider, window, app}, source);
}

}  // namespace brix
