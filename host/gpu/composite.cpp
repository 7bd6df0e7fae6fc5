#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/gpu/composition.h"

namespace host::gpu {

namespace {

// Far enough outside any picture that an unset clip edge never cuts.
constexpr int64_t unbounded = int64_t{1} << 40;

int64_t to_pixel(float value) {
  if (std::isnan(value)) return 0;
  if (value <= -float(unbounded)) return -unbounded;
  if (value >= float(unbounded)) return unbounded;
  return std::llround(value);
}

float unit(float value) { return std::isnan(value) ? 0.f : std::clamp(value, 0.f, 1.f); }

struct Region {
  int64_t left = -unbounded, top = -unbounded, right = unbounded, bottom = unbounded;
  Region intersect(const Region& o) const {
    return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
  }
  bool empty() const { return right <= left || bottom <= top; }
};

// One visual's content placed in the picture.
struct Placed {
  ImageView image;
  int64_t x = 0, y = 0;
  Region visible;
  uint32_t opacity = 255;  // 0..255
};

uint8_t scale(uint32_t value, uint32_t factor) { return uint8_t((value * factor + 127) / 255); }

// Premultiplied "over": the source, faded by the opacity, on top of the destination.
void blend_row(uint8_t* dest, const uint8_t* source, int64_t count, uint32_t opacity) {
  for (int64_t i = 0; i < count; ++i, dest += 4, source += 4) {
    uint32_t s[4] = {source[0], source[1], source[2], source[3]};
    if (opacity != 255) {
      for (uint32_t& c : s) c = scale(c, opacity);
    }
    if (s[3] == 255) {
      for (int c = 0; c < 4; ++c) dest[c] = uint8_t(s[c]);
    } else if ((s[0] | s[1] | s[2] | s[3]) != 0) {
      for (int c = 0; c < 4; ++c) dest[c] = uint8_t(std::min<uint32_t>(255, s[c] + scale(dest[c], 255 - s[3])));
    }
  }
}

}  // namespace

ComposedPicture compose_visual_tree(const CompositionVisual& root) {
  // The tree in drawing order, with what each visual inherits from the visuals above it.
  struct Pending {
    const CompositionVisual* visual;
    int64_t x, y;
    Region clip;
    float opacity;
  };
  std::vector<Placed> placed;
  std::vector<Pending> stack{{&root, 0, 0, Region{}, 1.f}};
  while (!stack.empty()) {
    Pending at = stack.back();
    stack.pop_back();
    const CompositionVisual::Properties& p = at.visual->committed_;
    const int64_t x = at.x + to_pixel(p.offset_x);
    const int64_t y = at.y + to_pixel(p.offset_y);
    Region clip = at.clip;
    if (p.clip) {
      const CompositionRectangleClip::Edges& e = p.clip->committed_;
      clip = clip.intersect({x + to_pixel(e.left), y + to_pixel(e.top), x + to_pixel(e.right), y + to_pixel(e.bottom)});
    }
    const float opacity = at.opacity * unit(p.opacity);
    const uint32_t alpha = uint32_t(std::lround(opacity * 255));
    if (clip.empty() || alpha == 0) continue;
    if (p.content) {
      ImageView image = p.content->front();
      Region visible = clip.intersect({x, y, x + image.width, y + image.height}).intersect({0, 0, unbounded, unbounded});
      if (image.width != 0 && !visible.empty()) placed.push_back({image, x, y, visible, alpha});
    }
    for (auto child = p.children.rbegin(); child != p.children.rend(); ++child) {
      stack.push_back({child->get(), x, y, clip, opacity});
    }
  }

  ComposedPicture picture;
  // A window that shows one whole picture, unmoved and unfaded, shows it as it is.
  if (placed.size() == 1) {
    const Placed& only = placed.front();
    const Region whole{0, 0, only.image.width, only.image.height};
    if (only.x == 0 && only.y == 0 && only.opacity == 255 && only.visible.left == 0 && only.visible.top == 0 &&
        only.visible.right == whole.right && only.visible.bottom == whole.bottom) {
      picture.image = only.image;
      return picture;
    }
  }
  uint32_t width = 0, height = 0;
  for (const Placed& p : placed) {
    width = uint32_t(std::max<int64_t>(width, std::min<int64_t>(p.visible.right, max_texture_size)));
    height = uint32_t(std::max<int64_t>(height, std::min<int64_t>(p.visible.bottom, max_texture_size)));
  }
  picture.pixels.assign(size_t{width} * height * 4, 0);
  picture.image = {picture.pixels.data(), width, height, width * 4};
  for (const Placed& p : placed) {
    const Region r = p.visible.intersect({0, 0, width, height});
    if (r.empty()) continue;
    for (int64_t y = r.top; y < r.bottom; ++y) {
      uint8_t* dest = picture.pixels.data() + (size_t(y) * width + size_t(r.left)) * 4;
      const uint8_t* source = p.image.pixels + size_t(y - p.y) * p.image.row_pitch + size_t(r.left - p.x) * 4;
      blend_row(dest, source, r.right - r.left, p.opacity);
    }
  }
  return picture;
}

}  // namespace host::gpu
