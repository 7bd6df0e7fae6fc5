#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "base/unique_function.h"
#include "framework/asset_cache/image_assets.h"
#include "framework/elements/div/picture_box.h"
#include "framework/elements/img/object_fit.h"
#include "framework/scheduler/task.h"

namespace brix {

// Builds what an image shows instead of itself while it loads, or when it failed.
using ImagePlaceholder = std::shared_ptr<base::UniqueFunction<AnyElement()>>;

struct ImgStyle {
  bool grayscale = false;
  ObjectFit object_fit = ObjectFit::Fill;
  // Shown once a load has taken longer than the loading delay.
  ImagePlaceholder loading_placeholder;
  ImagePlaceholder fallback_placeholder;
};

// What an image with an element id keeps from frame to frame.
struct ImgState {
  uint64_t frame_index = 0;
  // When the frame shown started; none while the image does not animate.
  std::optional<Instant> frame_shown_at;
  // When the load was first found running, and the wake that brings the loading placeholder.
  std::optional<std::pair<Instant, Task<void>>> loading_since;
};

// How long a load runs before its placeholder shows.
inline constexpr Duration kImageLoadingDelay{0, 200'000'000};

// Moves an animated image on by its frame delays at `now`, carrying lateness over.
void advance_image_frame(ImgState& state, const DecodedImage& image, Instant now);

// An image, loaded in the background through the App's asset cache (or an image cache
// provider), fitted into an interactive box. Unless the style sets them, its size follows the
// image's natural size and aspect ratio. Only a window draws it.
class Img : public PictureBox {
 public:
  explicit Img(ImageSource source) : source_(std::move(source)) {}

  using PictureBox::id;

  Img&& id(ElementId id) && {
    interactivity().element_id = std::move(id);
    return std::move(*this);
  }
  Img&& object_fit(ObjectFit fit) && {
    img_style_.object_fit = fit;
    return std::move(*this);
  }
  Img&& grayscale(bool grayscale) && {
    img_style_.grayscale = grayscale;
    return std::move(*this);
  }
  Img&& with_loading(base::UniqueFunction<AnyElement()> build) && {
    img_style_.loading_placeholder = std::make_shared<base::UniqueFunction<AnyElement()>>(std::move(build));
    return std::move(*this);
  }
  Img&& with_fallback(base::UniqueFunction<AnyElement()> build) && {
    img_style_.fallback_placeholder = std::make_shared<base::UniqueFunction<AnyElement()>>(std::move(build));
    return std::move(*this);
  }
  // Loads its resources through the provider instead of the ones its ancestors offer.
  Img&& image_cache_provider(ImageCacheProvider provider) && {
    cache_provider_ = std::move(provider);
    return std::move(*this);
  }

  std::pair<LayoutId, ChildLayoutIds> request_layout(const std::optional<GlobalElementId>& id, ElementWindow& window,
                                                     App& app);
  void paint(const std::optional<GlobalElementId>& id, Bounds<Pixels> bounds, ChildLayoutIds& children,
             std::optional<Hitbox>& hitbox, ElementWindow& window, App& app);

 private:
  std::optional<ImageLoadResult> resolve(Window& window, App& app) const;
  void paint_picture(Bounds<Pixels> bounds, const Style& style, Window& window, App& app) const;

  ImageSource source_;
  ImgStyle img_style_;
  std::optional<ImageCacheProvider> cache_provider_;
  uint64_t frame_index_ = 0;  // the frame the layout chose, for paint
};

inline Img img(ImageSource source) { return Img(std::move(source)); }
inline ImageSource image_file(SharedString path) { return ImageResource{ImageResource::Kind::Path, std::move(path)}; }
inline ImageSource image_uri(SharedString uri) { return ImageResource{ImageResource::Kind::Uri, std::move(uri)}; }
inline ImageSource embedded_image(SharedString path) {
  return ImageResource{ImageResource::Kind::Embedded, std::move(path)};
}

}  // namespace brix
