#include "framework/asset_cache/image_assets.h"

#include <fmt/format.h>

#include <cerrno>
#include <fstream>
#include <iterator>

#include "base/fx_hash.h"
#include "framework/asset_cache/image_decoding.h"
#include "framework/svg_renderer/svg_renderer.h"

namespace brix {
namespace {

std::string error_text(const std::shared_ptr<const base::Error>& error) { return error->to_string(); }

base::Result<std::vector<uint8_t>> read_whole_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return base::Error::from_errno(errno).context(fmt::format("reading {}", path));
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) return base::Error::from_errno(errno).context(fmt::format("reading {}", path));
  return bytes;
}

// A load that runs once, to its end, on the thread that polls it.
template <class F>
auto run_once(F work) {
  return poll_fn([work = std::move(work)](const Waker&) mutable { return Poll<decltype(work())>(work()); });
}

}  // namespace

std::string ImageLoadError::debug_text() const {
  struct Describe {
    std::string operator()(const Other& e) const { return fmt::format("Other({})", error_text(e.error)); }
    std::string operator()(const Io& e) const { return fmt::format("Io({})", error_text(e.error)); }
    std::string operator()(const BadStatus& e) const {
      return fmt::format("BadStatus {{ uri: {:?}, status: {}, body: {:?} }}", e.uri.view(), e.status, e.body);
    }
    std::string operator()(const Asset& e) const { return fmt::format("Asset({})", e.message.view()); }
    std::string operator()(const Image& e) const { return fmt::format("Image({})", error_text(e.error)); }
    std::string operator()(const Svg& e) const { return fmt::format("Svg({})", error_text(e.error)); }
  };
  return std::visit(Describe{}, kind);
}

std::optional<std::string> image_load_failure_text(const ImageLoadResult& result) {
  if (const auto* error = std::get_if<ImageLoadError>(&result)) return error->debug_text();
  return std::nullopt;
}

uint64_t EncodedImageAsset::hash_source(const Source& source) { return base::FxHash<uint64_t>()(source.image->id); }

EncodedImageAsset::Load EncodedImageAsset::spawn_load(const Source& source, App& app) {
  auto decode = [image = source.image, renderer = app.shared_svg_renderer()]() -> ImageLoadResult {
    base::Result<std::shared_ptr<DecodedImage>> decoded = decode_image_by_format(*image, *renderer);
    if (!decoded) {
      return ImageLoadError{ImageLoadError::Other{std::make_shared<const base::Error>(std::move(decoded).error())}};
    }
    return std::shared_ptr<const DecodedImage>(std::move(decoded).value());
  };
  return AssetCache::spawn_load(app,
                                AssetCache::log_load_failure(run_once(std::move(decode)), image_load_failure_text));
}

uint64_t SvgFileAsset::hash_source(const Source& path) { return base::FxHash<std::string>()(path.view()); }

SvgFileAsset::Load SvgFileAsset::spawn_load(const Source& path, App& app) {
  auto read = [path = std::string(path.view())]() -> SvgFileResult {
    base::Result<std::vector<uint8_t>> bytes = read_whole_file(path);
    if (!bytes) return std::make_shared<const base::Error>(std::move(bytes).error());
    return std::make_shared<const std::vector<uint8_t>>(std::move(bytes).value());
  };
  return AssetCache::spawn_load(app, run_once(std::move(read)));
}

std::optional<ImageLoadResult> img_load_through_asset_cache(const ImageSource& source, Window& window, App& app) {
  struct Answer {
    Window& window;
    App& app;
    std::optional<ImageLoadResult> operator()(const std::shared_ptr<const DecodedImage>& image) const {
      return ImageLoadResult(image);
    }
    std::optional<ImageLoadResult> operator()(const std::shared_ptr<const EncodedImage>& image) const {
      return AssetCache::use_load(app.fetch_asset<EncodedImageAsset>(image), window);
    }
    std::optional<ImageLoadResult> operator()(const CustomImageSource& custom) const { return (*custom)(window, app); }
  };
  return std::visit(Answer{window, app}, source);
}

}  // namespace brix
