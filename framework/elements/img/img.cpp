/*
 * Lays out and paints an image that may still be loading, may have failed or may be animated.
 * Layout resolves the source, picks the frame from the state kept under the element id, sizes the
 * style from that frame and adds a placeholder child where one is due. Paint resolves the source
 * again and draws the frame that layout stored in frame_index_, so layout must run first.
 */
#include "framework/elements/img/img.h"

#include <algorithm>
#include <variant>

#include "base/log_failure.h"
#include "framework/app/app.h"
#include "framework/elements/img/image_cache_providers.h"
#include "framework/style/style.h"
#include "framework/svg_renderer/decoded_image.h"
#include "framework/window/window.h"

namespace brix {
namespace {

constexpr const char* kImgLog = "brix::img";

// Gives nothing for lengths that depend on the parent or are automatic, as these have no pixel
// value yet.
std::optional<float> absolute_pixels(const Length& length, Pixels rem_size) {
  if (length.kind == LengthKind::Pixels) return length.value;
  if (length.kind == LengthKind::Rems) return length.value * rem_size.value;
  return std::nullopt;
}

// Fills what the style leaves automatic from the image's natural size and aspect ratio.
void size_from_image(Style& style, float w, float h, Pixels rem_size) {
  if (!style.aspect_ratio) style.aspect_ratio = w / h;
  Length& width = style.size.width;
  Length& height = style.size.height;
  if (width.is_auto()) {
    // With a 400 by 200 image and a height of 100 pixels, the width becomes 100 * 400 / 200 = 200.
    if (std::optional<float> given = absolute_pixels(height, rem_size)) {
      width = Length::pixels(*given * w / h);
    } else {
      width = Length::pixels(w);
      if (height.is_auto()) height = Length::pixels(h);
    }
  } else if (height.is_auto()) {
    // A fractional width is not known in pixels here, so the height takes the natural value
    // instead of following the width.
    if (width.kind == LengthKind::Fraction) {
      height = Length::pixels(h);
    } else if (std::optional<float> given = absolute_pixels(width, rem_size)) {
      height = Length::pixels(*given * h / w);
    }
  }
}

const TextStyleRefinement* text_refinement_of(const Style& style) {
  return style.text.is_empty() ? nullptr : &style.text;
}

}  // namespace

// Needs at least one frame and a frame_index within the frames; request_layout clamps the index
// and checks the count before calling. The first call only starts the clock. Each later call moves
// on by one frame at most, so after a long gap the following calls catch up one by one.
void advance_image_frame(ImgState& state, const DecodedImage& image, Instant now) {
  if (!state.frame_shown_at) {
    state.frame_shown_at = now;
    return;
  }
  const Duration elapsed = now.saturating_duration_since(*state.frame_shown_at);
  const FrameDelay& delay = image.frames[state.frame_index].delay;
  // The delay is a fraction of milliseconds, so 100/1 gives 100,000,000 ns. A zero denominator
  // counts as no delay instead of dividing by zero.
  const unsigned __int128 delay_nanos =
      delay.denominator == 0 ? 0 : static_cast<unsigned __int128>(delay.numerator) * 1'000'000 / delay.denominator;
  if (elapsed.as_nanos() < delay_nanos) return;
  state.frame_index = (state.frame_index + 1) % image.frames.size();
  const unsigned __int128 late = elapsed.as_nanos() - delay_nanos;
  // The new frame is dated back to when it was due: shown at 0 ms with a 100 ms delay and called
  // at 120 ms, it counts from 100 ms, not 120.
  state.frame_shown_at = Instant{}.checked_add(Duration::from_nanos(Duration(now.secs, now.nanos).as_nanos() - late));
}

std::optional<ImageLoadResult> Img::resolve(Window& window, App& app) const {
  // The image's own provider wins; the stack of its ancestors' providers is consulted only without
  // one.
  std::optional<ImageCacheProvider> provider = cache_provider_ ? cache_provider_ : ImageCacheProviders::innermost(app);
  return img_load_through_asset_cache(source_, std::move(provider), window, app);
}

std::pair<LayoutId, ChildLayoutIds> Img::request_layout(const std::optional<GlobalElementId>& id,
                                                        ElementWindow& element_window, App& app) {
  Window& window = drawing_window(element_window, "an image");
  Style style = box_.interactivity().prepare_for_layout(id, window, app);
  std::optional<ImageLoadResult> loaded = resolve(window, app);
  std::optional<AnyElement> placeholder;
  with_element_state<ImgState>(window, id, [&](std::optional<ImgState> state) {
    // Only an image with an id keeps state. Without it there is no loading placeholder and no
    // animation, but the fallback still works.
    if (id && !state) state.emplace();
    const Instant now = app.background_executor().now();
    const bool animating = window.is_active() && !app.reduce_motion();
    if (!loaded) {
      // A source may answer at any draw, told by nothing: until it does, the image is built
      // again in every draw.
      window.depend_on_this_frame();
      // The first draw that finds the load running notes the time and arms the wake. The Task
      // lives in the state, so resetting loading_since also drops the wake.
      if (state && !state->loading_since) {
        const EntityId view = window.current_view();
        state->loading_since.emplace(
            now, window.update_after(
                     kImageLoadingDelay, [view](ElementWindow&, App& app) { app.notify(view); }, app));
      } else if (state && now.saturating_duration_since(state->loading_since->first) >= kImageLoadingDelay &&
                 img_style_.loading_placeholder) {
        placeholder.emplace((*img_style_.loading_placeholder)());
      }
    } else if (std::holds_alternative<ImageLoadError>(*loaded)) {
      if (img_style_.fallback_placeholder) placeholder.emplace((*img_style_.fallback_placeholder)());
      if (state) state->loading_since.reset();
    } else {
      const DecodedImage& image = *std::get<std::shared_ptr<const DecodedImage>>(*loaded);
      const size_t n = image.frames.size();
      if (state) {
        // The image under the same id may have changed to one with fewer frames: index 5 of a
        // 3-frame image becomes 2.
        state->frame_index = n == 0 ? 0 : std::min<uint64_t>(state->frame_index, n - 1);
        if (n >= 2 && animating) {
          advance_image_frame(*state, image, now);
        } else {
          // Time spent paused must not count towards the delay, so the clock starts afresh when
          // animation resumes.
          state->frame_shown_at.reset();
        }
        state->loading_since.reset();
      }
      frame_index_ = state ? state->frame_index : 0;
      if (frame_index_ < n) {
        const ImageFrame& frame = image.frames[frame_index_];
        // A frame without area has no size to give: the style stays as it is.
        if (frame.width > 0 && frame.height > 0) {
          size_from_image(style, static_cast<float>(frame.width) / image.scale_factor,
                          static_cast<float>(frame.height) / image.scale_factor, window.rem_size());
        }
      }
      // Each draw asks for the next one, which keeps the animation running until a draw finds it
      // paused.
      if (n > 1 && id && animating) window.request_animation_frame();
    }
    return std::pair{0, std::move(state)};
  });
  ChildLayoutIds child_ids;
  LayoutId layout_id;
  // The placeholder is laid out inside this scope so that it sees the image's text style.
  window.with_text_style(text_refinement_of(style), [&] {
    if (placeholder) {
      // Held as a child of the box, the placeholder is there for paint_box to draw. Its layout id
      // must exist before the box's own layout is requested below.
      box_.children().push_back(std::move(*placeholder));
      child_ids.push_back(box_.children().back().request_layout(window, app));
    }
    layout_id = window.request_layout(style, child_ids);
  });
  return {layout_id, std::move(child_ids)};
}

void Img::paint(const std::optional<GlobalElementId>& id, Bounds<Pixels> bounds, ChildLayoutIds& children,
                std::optional<Hitbox>& hitbox, ElementWindow& window, App& app) {
  paint_box([this](Bounds<Pixels> bounds, const Style& style, ElementWindow& window,
                   App& app) { paint_picture(bounds, style, drawing_window(window, "an image"), app); },
            id, bounds, children, hitbox, window, app);
}

void Img::paint_picture(Bounds<Pixels> bounds, const Style& style, Window& window, App& app) const {
  std::optional<ImageLoadResult> loaded = resolve(window, app);
  if (!loaded) return;
  const auto* decoded = std::get_if<std::shared_ptr<const DecodedImage>>(&*loaded);
  // The source is asked anew here and may answer differently than at layout, so the stored index
  // is checked against this image's frames.
  if (!decoded || frame_index_ >= (*decoded)->frames.size()) return;
  const ImageFrame& frame = (*decoded)->frames[frame_index_];
  if (frame.width == 0 || frame.height == 0) return;
  const Bounds<Pixels> fitted =
      fit_object(img_style_.object_fit, bounds, {static_cast<float>(frame.width), static_cast<float>(frame.height)});
  const Pixels rem = window.rem_size();
  const Corners<Pixels> radii{style.corner_radii.top_left.to_pixels(rem), style.corner_radii.top_right.to_pixels(rem),
                              style.corner_radii.bottom_right.to_pixels(rem),
                              style.corner_radii.bottom_left.to_pixels(rem)};
  // A failed paint is logged and the rest of the window goes on drawing.
  base::log_failure(kImgLog, "painting an image",
                    window.paint_image(bounds, fitted, radii, *decoded, frame_index_, img_style_.grayscale));
}

}  // namespace brix
