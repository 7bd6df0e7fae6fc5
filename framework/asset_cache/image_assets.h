#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/error.h"
#include "framework/app/entity_handle.h"
#include "framework/asset_cache/asset_cache.h"
#include "framework/asset_cache/encoded_image.h"
#include "framework/support/shared_string.h"
#include "framework/svg_renderer/decoded_image.h"

namespace brix {

class App;
class Window;

// The longest body an image address may answer with.
inline constexpr size_t kImageBodyLimit = 32 * 1024 * 1024;

// Why an image could not be had.
struct ImageLoadError {
  struct Other {
    std::shared_ptr<const base::Error> error;  // a decoding or request failure
  };
  struct Io {
    std::shared_ptr<const base::Error> error;  // a file or body that could not be read
  };
  struct BadStatus {
    SharedString uri;
    uint16_t status = 0;
    std::string body;
  };
  struct Asset {
    SharedString message;  // an embedded asset's failure
  };
  struct Image {
    std::shared_ptr<const base::Error> error;
  };
  struct Svg {
    std::shared_ptr<const base::Error> error;
  };
  std::variant<Other, Io, BadStatus, Asset, Image, Svg> kind;

  // The variant's name and its payload, as the failure log writes it.
  std::string debug_text() const;
};

// A decoded image, or why there is none; every user gets its own copy of the shared handles.
using ImageLoadResult = std::variant<std::shared_ptr<const DecodedImage>, ImageLoadError>;

// What the failure log of a load writes for its output: nothing for a decoded image.
std::optional<std::string> image_load_failure_text(const ImageLoadResult& result);

// An encoded image as the cache's source: equal when the bytes are, so that a hit whose id
// merely collides is told apart. The cache keeps it for as long as its entry lives.
struct EncodedImageSource {
  std::shared_ptr<const EncodedImage> image;
  EncodedImageSource(std::shared_ptr<const EncodedImage> image) : image(std::move(image)) {}
  friend bool operator==(const EncodedImageSource& a, const EncodedImageSource& b) {
    return a.image->id == b.image->id && a.image->bytes == b.image->bytes;
  }
};

// Images held in memory in encoded form. Equal bytes share one entry, whatever record holds
// them and whatever format it declares: the first load's result serves all.
struct EncodedImageAsset {
  using Source = EncodedImageSource;
  using Output = ImageLoadResult;
  using Load = AssetCacheEntry<Output>;
  static uint64_t hash_source(const Source& source);
  static Load spawn_load(const Source& source, App& app);
};

// What an image element names: an address (fetched with the App's HTTP client), a file path,
// or the name of an embedded asset (read from the App's asset source).
struct ImageResource {
  enum class Kind : uint8_t { Uri, Path, Embedded };
  Kind kind = Kind::Path;
  SharedString text;
  friend bool operator==(const ImageResource&, const ImageResource&) = default;
};

// Image resources: fetched or read, their format found from the bytes, decoded.
struct ImageResourceAsset {
  using Source = ImageResource;
  using Output = ImageLoadResult;
  using Load = AssetCacheEntry<Output>;
  static uint64_t hash_source(const Source& resource);
  static Load spawn_load(const Source& resource, App& app);
};

// The bytes of an SVG file read by its path, or the read's error.
using SvgFileResult = std::variant<std::shared_ptr<const std::vector<uint8_t>>, std::shared_ptr<const base::Error>>;

struct SvgFileAsset {
  using Source = SharedString;
  using Output = SvgFileResult;
  using Load = AssetCacheEntry<Output>;
  static uint64_t hash_source(const Source& path);
  static Load spawn_load(const Source& path, App& app);
};

// What an image element shows: a resource, an image already decoded, an encoded image, or a
// function of the window and the App that answers as `img_load_through_asset_cache` does.
using CustomImageSource = std::shared_ptr<const std::function<std::optional<ImageLoadResult>(Window&, App&)>>;
using ImageSource = std::variant<ImageResource, std::shared_ptr<const DecodedImage>,
                                 std::shared_ptr<const EncodedImage>, CustomImageSource>;

// A provider of image loads that an image element carries or inherits: image resources go to it
// instead of the App's asset cache. Its load answers as `img_load_through_asset_cache` does.
struct ImageCacheProvider {
  AnyEntity entity;
  std::shared_ptr<const std::function<std::optional<ImageLoadResult>(AnyEntity, const ImageResource&, Window&, App&)>>
      load;
};

// This frame's answer for the source: nothing while its load runs (the view being rendered is
// notified when it ends), else the decoded image or the error. The provider's handle is used up.
std::optional<ImageLoadResult> img_load_through_asset_cache(const ImageSource& source,
                                                            std::optional<ImageCacheProvider> provider, Window& window,
                                                            App& app);

}  // namespace brix
