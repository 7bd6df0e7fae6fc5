#include "host/gpu/rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "host/gpu/band_painter.h"
#include "host/gpu/draw_primitives.h"

namespace host::gpu {
namespace {

constexpr double max_coordinate = 1048576.0;
// Draws smaller than this many pixels are not worth waking the workers for.
constexpr int64_t parallel_threshold = 16384;
constexpr int min_band_rows = 4;
constexpr uint32_t instances_per_group = 4096;
// Groups of at least this many instances are set up by the workers, in pieces of at least
// min_piece_instances, a few per thread.
constexpr uint32_t parallel_setup_instances = 512;
constexpr uint32_t min_piece_instances = 64;
constexpr unsigned setup_pieces_per_thread = 2;
constexpr size_t max_queued_primitives = 16384;
// Bands are claimed one at a time, so more bands than threads even out bands of unequal cost.
constexpr unsigned bands_per_thread = 8;
constexpr int32_t cache_band_rows = 16;
constexpr int32_t fill_cost_divisor = 8;

struct ScreenVertex {
  int64_t x = 0, y = 0;  // 16.8 fixed point
  bool valid = true;
  float attribute[max_attributes];
  uint32_t flat[max_flats];
};

Rect clip_rect(const DrawSetup& setup) {
  const Viewport& vp = setup.viewport;
  auto to_pixel = [](double edge) {
    // Pixels whose centres lie inside the viewport.
    double p = std::ceil(edge - 0.5);
    return static_cast<int32_t>(std::clamp(p, -1.0, double(max_texture_size) + 1));
  };
  Rect r{to_pixel(vp.x), to_pixel(vp.y), to_pixel(double(vp.x) + vp.width), to_pixel(double(vp.y) + vp.height)};
  r.left = std::max(r.left, 0);
  r.top = std::max(r.top, 0);
  const SoftwareTexture* target = setup.color != nullptr ? setup.color : setup.depth;
  r.right = std::min<int32_t>(r.right, int32_t(target->desc().width));
  r.bottom = std::min<int32_t>(r.bottom, int32_t(target->desc().height));
  if (setup.depth != nullptr) {
    r.right = std::min<int32_t>(r.right, int32_t(setup.depth->desc().width));
    r.bottom = std::min<int32_t>(r.bottom, int32_t(setup.depth->desc().height));
  }
  if (setup.rasterizer.scissor) {
    r.left = std::max(r.left, setup.scissor.left);
    r.top = std::max(r.top, setup.scissor.top);
    r.right = std::min(r.right, setup.scissor.right);
    r.bottom = std::min(r.bottom, setup.scissor.bottom);
  }
  return r;
}

int64_t snap(double value) {
  if (!(value == value)) return 0;
  value = std::clamp(value, -max_coordinate, max_coordinate);
  return static_cast<int64_t>(std::nearbyint(value * subpixels));
}

void transform(const DrawSetup& setup, const Layout& layout, const VertexOutput& out, ScreenVertex& v) {
  const Viewport& vp = setup.viewport;
  double x = (double(out.position.x) + 1.0) * 0.5 * vp.width + vp.x;
  double y = (1.0 - double(out.position.y)) * 0.5 * vp.height + vp.y;
  v.valid = std::isfinite(x) && std::isfinite(y);
  v.x = snap(x);
  v.y = snap(y);
  v.attribute[0] = out.position.z;
  for (int i = 0; i < layout.clip_distances; ++i) v.attribute[1 + i] = out.clip_distance[i];
  for (int i = 0; i < layout.varyings; ++i) v.attribute[1 + layout.clip_distances + i] = out.varying[i];
  for (int i = 0; i < layout.flats; ++i) v.flat[i] = out.flat[i];
}

bool culled(CullMode cull, int64_t area) {
  // Clockwise on screen (positive area with y down) is the front face.
  if (cull == CullMode::back) return area < 0;
  if (cull == CullMode::front) return area > 0;
  return false;
}

// Attribute planes of the triangle a, b, c, evaluated relative to a.
void add_planes(const Layout& layout, const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c,
                Frame& frame, Primitive& prim) {
  double x1 = double(b.x - a.x) / subpixels, y1 = double(b.y - a.y) / subpixels;
  double x2 = double(c.x - a.x) / subpixels, y2 = double(c.y - a.y) / subpixels;
  double det = x1 * y2 - x2 * y1;
  prim.origin_x = static_cast<float>(double(a.x) / subpixels);
  prim.origin_y = static_cast<float>(double(a.y) / subpixels);
  prim.planes = static_cast<uint32_t>(frame.planes.size());
  for (int k = 0; k < layout.attributes; ++k) {
    double a0 = a.attribute[k];
    double d1 = double(b.attribute[k]) - a0;
    double d2 = double(c.attribute[k]) - a0;
    double ddx = (d1 * y2 - d2 * y1) / det;
    double ddy = (d2 * x1 - d1 * x2) / det;
    frame.planes.push_back({a.attribute[k], static_cast<float>(ddx), static_cast<float>(ddy)});
  }
}

// Whether a plane's values at the pixel centres of the primitive's bounds can leave
// [low, high]. Planes are linear, so the corners bound them; a margin covers the rounding of
// the per-pixel evaluation.
bool may_leave(const Plane& plane, const Primitive& prim, float low, float high) {
  if (plane.ddx == 0 && plane.ddy == 0) return !(plane.origin >= low && plane.origin <= high);
  const float xs[2] = {float(prim.x0) + 0.5f - prim.origin_x, float(prim.x1) - 0.5f - prim.origin_x};
  const float ys[2] = {float(prim.y0) + 0.5f - prim.origin_y, float(prim.y1) - 0.5f - prim.origin_y};
  float scale = std::fabs(plane.origin) + std::fabs(plane.ddx * xs[0]) + std::fabs(plane.ddx * xs[1]) +
                std::fabs(plane.ddy * ys[0]) + std::fabs(plane.ddy * ys[1]);
  float margin = scale * 1e-4f + 1e-6f;
  for (float x : xs) {
    for (float y : ys) {
      float v = plane.origin + plane.ddy * y + plane.ddx * x;
      if (!(v >= low + margin && v <= high - margin)) return true;
    }
  }
  return false;
}

void find_clipping(const DrawSetup& setup, const Layout& layout, const Frame& frame, Primitive& prim) {
  const Plane* planes = frame.planes.data() + prim.planes;
  prim.may_clip = setup.rasterizer.depth_clip && may_leave(planes[0], prim, 0.0f, 1.0f);
  for (int d = 0; d < layout.clip_distances && !prim.may_clip; ++d) {
    prim.may_clip = may_leave(planes[1 + d], prim, 0.0f, INFINITY);
  }
}

Edge make_edge(const ScreenVertex& a, const ScreenVertex& b) {
  Edge e{b.x - a.x, b.y - a.y, a.x, a.y, false};
  e.inclusive = e.dy < 0 || (e.dy == 0 && e.dx > 0);
  return e;
}

bool bounds(const Rect& clip, int64_t min_x, int64_t max_x, int64_t min_y, int64_t max_y, Primitive& prim) {
  prim.x0 = int32_t(std::max<int64_t>(clip.left, ceil_div(min_x - half_pixel, subpixels)));
  prim.x1 = int32_t(std::min<int64_t>(clip.right, ceil_div(max_x - half_pixel, subpixels)));
  prim.y0 = int32_t(std::max<int64_t>(clip.top, ceil_div(min_y - half_pixel, subpixels)));
  prim.y1 = int32_t(std::min<int64_t>(clip.bottom, ceil_div(max_y - half_pixel, subpixels)));
  return prim.x0 < prim.x1 && prim.y0 < prim.y1;
}

void add_triangle(const DrawSetup& setup, const Layout& layout, const Rect& clip, const ScreenVertex& v0,
                  const ScreenVertex& v1, const ScreenVertex& v2, Frame& frame) {
  if (!v0.valid || !v1.valid || !v2.valid) return;
  int64_t area = (v1.x - v0.x) * (v2.y - v0.y) - (v2.x - v0.x) * (v1.y - v0.y);
  if (area == 0 || culled(setup.rasterizer.cull, area)) return;
  Primitive prim{};
  if (!bounds(clip, std::min({v0.x, v1.x, v2.x}), std::max({v0.x, v1.x, v2.x}), std::min({v0.y, v1.y, v2.y}),
              std::max({v0.y, v1.y, v2.y}), prim)) {
    return;
  }
  prim.rect = false;
  // Coverage wants the clockwise order; the planes and the flats keep the draw's order.
  const ScreenVertex& b = area > 0 ? v1 : v2;
  const ScreenVertex& c = area > 0 ? v2 : v1;
  prim.edges[0] = make_edge(v0, b);
  prim.edges[1] = make_edge(b, c);
  prim.edges[2] = make_edge(c, v0);
  std::memcpy(prim.flat, v0.flat, sizeof prim.flat);
  add_planes(layout, v0, v1, v2, frame, prim);
  find_clipping(setup, layout, frame, prim);
  frame.primitives.push_back(prim);
}

// A strip of four vertices forming an axis-aligned rectangle whose attributes vary linearly
// across it is drawn as one rectangle: its two triangles cover it exactly once.
bool add_rectangle(const DrawSetup& setup, const Layout& layout, const Rect& clip, const ScreenVertex* v,
                   Frame& frame) {
  if (!v[0].valid || !v[1].valid || !v[2].valid || !v[3].valid) return false;
  if (v[0].y != v[1].y || v[2].y != v[3].y || v[0].x != v[2].x || v[1].x != v[3].x) return false;
  if (std::memcmp(v[0].flat, v[1].flat, sizeof v[0].flat) != 0) return false;
  for (int k = 0; k < layout.attributes; ++k) {
    float expected = v[1].attribute[k] + v[2].attribute[k] - v[0].attribute[k];
    float scale = std::max({std::fabs(v[0].attribute[k]), std::fabs(v[1].attribute[k]), std::fabs(v[2].attribute[k]),
                            std::fabs(v[3].attribute[k])});
    if (!(std::fabs(v[3].attribute[k] - expected) <= scale * 1e-6f)) return false;
  }
  int64_t area = (v[1].x - v[0].x) * (v[2].y - v[0].y);
  if (area == 0) return true;  // degenerate: nothing to draw
  if (culled(setup.rasterizer.cull, area)) return true;
  Primitive prim{};
  if (!bounds(clip, std::min(v[0].x, v[1].x), std::max(v[0].x, v[1].x), std::min(v[0].y, v[2].y),
              std::max(v[0].y, v[2].y), prim)) {
    return true;
  }
  prim.rect = true;
  std::memcpy(prim.flat, v[0].flat, sizeof prim.flat);
  add_planes(layout, v[0], v[1], v[2], frame, prim);
  find_clipping(setup, layout, frame, prim);
  frame.primitives.push_back(prim);
  return true;
}

}  // namespace

// A fill of a rectangle of a texture with one texel, as a clear of a view. Not file-local:
// the queue's entries, a type the header declares, hold them.
struct Fill {
  SoftwareTexture* texture;
  Rect rect;
  uint8_t texel[16];
  uint32_t bytes;  // per texel
};

namespace {

void fill_rows(const Fill& fill, int32_t top, int32_t bottom) {
  const uint64_t row_bytes = uint64_t(fill.rect.right - fill.rect.left) * fill.bytes;
  const uint64_t left = uint64_t(fill.rect.left) * fill.bytes;
  uint8_t* first = fill.texture->row(uint32_t(top)) + left;
  if (fill.bytes == 4) {
    uint32_t texel;
    std::memcpy(&texel, fill.texel, 4);
    std::fill_n(reinterpret_cast<uint32_t*>(first), fill.rect.right - fill.rect.left, texel);
  } else {
    for (uint64_t offset = 0; offset < row_bytes; offset += fill.bytes) std::memcpy(first + offset, fill.texel, fill.bytes);
  }
  for (int32_t y = top + 1; y < bottom; ++y) std::memcpy(fill.texture->row(uint32_t(y)) + left, first, row_bytes);
}

// Which instances a piece of a draw sets up: [begin, end) of the draw's instances.
struct InstanceRange {
  uint32_t vertices_per_instance;
  uint32_t start_vertex, start_instance;
  uint32_t begin, end;
};

// Runs the vertex program for the instances and adds their rectangles and triangles to `frame`.
// Pieces of one draw may run on several threads at once: each has its own frame.
void set_up_instances(const DrawSetup& setup, const Layout& layout, const Rect& clip, const InstanceRange& range,
                      Frame& frame) {
  std::vector<ScreenVertex> vertices(range.vertices_per_instance);
  VertexOutput out;
  for (uint32_t i = range.begin; i < range.end; ++i) {
    for (uint32_t v = 0; v < range.vertices_per_instance; ++v) {
      out = VertexOutput{};
      setup.vertex->run(*setup.vertex_resources, VertexInput{range.start_vertex + v, range.start_instance + i}, out);
      transform(setup, layout, out, vertices[v]);
    }
    const ScreenVertex* v = vertices.data();
    if (range.vertices_per_instance == 4 && add_rectangle(setup, layout, clip, v, frame)) continue;
    for (uint32_t t = 0; t + 2 < range.vertices_per_instance; ++t) {
      // Odd triangles swap their last two vertices so that every triangle keeps the strip's
      // winding: (0, 1, 2), (1, 3, 2), (2, 3, 4), ...
      if (t % 2 == 0) {
        add_triangle(setup, layout, clip, v[t], v[t + 1], v[t + 2], frame);
      } else {
        add_triangle(setup, layout, clip, v[t], v[t + 2], v[t + 1], frame);
      }
    }
  }
}

}  // namespace

struct DrawQueue::Queued {
  bool fills;  // a fill, not a draw
  bool wide;   // painted on eight lanes
  Fill fill;
  DrawSetup setup;
  StageResources pixel_resources;
  std::vector<uint8_t> constants;  // what the pixel program's constant buffers held at the draw
  Layout layout;
  Frame frame;
  int32_t top, bottom;  // the rows the primitives touch
};

DrawQueue::DrawQueue(WorkerPool& pool, bool wide_lanes) : pool_(pool), wide_lanes_(wide_lanes) {}
DrawQueue::~DrawQueue() = default;

DrawQueue::Queued& DrawQueue::next_entry(const DrawSetup& setup) {
  if (used_ == draws_.size()) draws_.push_back(std::make_unique<Queued>());
  Queued& entry = *draws_[used_++];
  entry.fills = false;
  entry.wide = wide_lanes_ && (setup.pixel == nullptr || setup.pixel->run_wide != nullptr);
  entry.setup = setup;
  entry.setup.vertex_resources = nullptr;
  entry.pixel_resources = setup.pixel_resources != nullptr ? *setup.pixel_resources : StageResources{};
  entry.setup.pixel_resources = &entry.pixel_resources;
  entry.constants.clear();
  uint32_t offsets[constant_buffer_slots];
  for (int i = 0; i < constant_buffer_slots; ++i) {
    const BufferBinding& b = entry.pixel_resources.constants[i];
    offsets[i] = uint32_t(entry.constants.size());
    if (b.data != nullptr) entry.constants.insert(entry.constants.end(), b.data, b.data + b.size);
  }
  for (int i = 0; i < constant_buffer_slots; ++i) {
    BufferBinding& b = entry.pixel_resources.constants[i];
    if (b.data != nullptr) b.data = entry.constants.data() + offsets[i];
  }
  entry.frame.primitives.clear();
  entry.frame.planes.clear();
  return entry;
}

namespace {

const uint8_t* memory_of(const SoftwareTexture* texture) { return texture != nullptr ? texture->data() : nullptr; }

bool listed(const std::vector<const uint8_t*>& list, const uint8_t* memory) {
  return memory != nullptr && std::find(list.begin(), list.end(), memory) != list.end();
}

void add_once(std::vector<const uint8_t*>& list, const uint8_t* memory) {
  if (memory != nullptr && !listed(list, memory)) list.push_back(memory);
}

// Calls `visit` with the memory of every texture and structured buffer the stage binds.
template <class Visit>
void for_each_read(const StageResources* stage, Visit&& visit) {
  if (stage == nullptr) return;
  for (int i = 0; i < resource_slots; ++i) {
    if (stage->textures[i].data != nullptr) visit(stage->textures[i].data);
    if (stage->buffers[i].data != nullptr) visit(stage->buffers[i].data);
  }
}

}  // namespace

bool DrawQueue::reads(const uint8_t* memory) const { return listed(read_, memory); }

bool DrawQueue::conflicts(const DrawSetup& setup) const {
  bool found = listed(read_, memory_of(setup.color)) || listed(read_, memory_of(setup.depth));
  const auto written = [&](const uint8_t* memory) { found = found || listed(written_, memory); };
  for_each_read(setup.vertex_resources, written);
  for_each_read(setup.pixel_resources, written);
  return found;
}

void DrawQueue::note_memory(const DrawSetup& setup) {
  add_once(written_, memory_of(setup.color));
  add_once(written_, memory_of(setup.depth));
  for_each_read(setup.pixel_resources, [&](const uint8_t* memory) { add_once(read_, memory); });
}

void DrawQueue::add(const DrawSetup& setup, uint32_t vertices_per_instance, uint32_t instance_count,
                    uint32_t start_vertex, uint32_t start_instance) {
  if (setup.vertex == nullptr || setup.vertex->run == nullptr || vertices_per_instance < 3) return;
  if (setup.color == nullptr && setup.depth == nullptr) return;
  const Rect clip = clip_rect(setup);
  if (clip.left >= clip.right || clip.top >= clip.bottom) return;
  if (conflicts(setup)) paint();
  Layout layout{};
  layout.clip_distances = std::min<int>(setup.vertex->clip_distances, max_clip_distances);
  layout.varyings = std::min<int>(setup.vertex->varyings, max_varyings);
  layout.flats = std::min<int>(setup.vertex->flats, max_flats);
  layout.attributes = 1 + layout.clip_distances + layout.varyings;

  // Instances are set up in groups, and the queue is painted once it holds many primitives, so
  // that its memory stays small however many instances come. A large group is cut into pieces
  // that the workers set up side by side, each into an entry of its own; the entries keep the
  // instances' order, so every pixel still sees the primitives in the order they were drawn.
  for (uint64_t group = 0; group < instance_count; group += instances_per_group) {
    if (primitives_ >= max_queued_primitives) paint();
    note_memory(setup);
    const uint32_t group_end = uint32_t(std::min<uint64_t>(instance_count, group + instances_per_group));
    const uint32_t count = group_end - uint32_t(group);
    const unsigned pieces = pool_.threads() > 1 && count >= parallel_setup_instances
                                ? std::min(pool_.threads() * setup_pieces_per_thread, count / min_piece_instances)
                                : 1u;
    const size_t first = used_;
    for (unsigned piece = 0; piece < pieces; ++piece) next_entry(setup).layout = layout;
    const auto set_up_piece = [&](unsigned piece) {
      const uint32_t begin = uint32_t(group + uint64_t(count) * piece / pieces);
      const uint32_t end = uint32_t(group + uint64_t(count) * (piece + 1) / pieces);
      set_up_instances(setup, layout, clip, {vertices_per_instance, start_vertex, start_instance, begin, end},
                       draws_[first + piece]->frame);
    };
    if (pieces == 1) {
      set_up_piece(0);
    } else {
      pool_.run(pieces, set_up_piece);
    }
    // Entries that got no primitives leave the queue; the others close up, in order.
    size_t kept = first;
    for (size_t e = first; e < first + pieces; ++e) {
      Queued& entry = *draws_[e];
      primitives_ += entry.frame.primitives.size();
      if (entry.frame.primitives.empty()) continue;
      entry.top = INT32_MAX;
      entry.bottom = INT32_MIN;
      for (const Primitive& p : entry.frame.primitives) {
        entry.top = std::min(entry.top, p.y0);
        entry.bottom = std::max(entry.bottom, p.y1);
      }
      std::swap(draws_[kept++], draws_[e]);
    }
    used_ = kept;
  }
}

void DrawQueue::add_fill(SoftwareTexture& texture, const Rect& rect, const uint8_t* texel, uint32_t bytes) {
  Fill fill{&texture, rect, {}, bytes};
  fill.rect.left = std::max(rect.left, 0);
  fill.rect.top = std::max(rect.top, 0);
  fill.rect.right = std::min<int32_t>(rect.right, int32_t(texture.desc().width));
  fill.rect.bottom = std::min<int32_t>(rect.bottom, int32_t(texture.desc().height));
  if (fill.rect.left >= fill.rect.right || fill.rect.top >= fill.rect.bottom) return;
  std::memcpy(fill.texel, texel, std::min<uint32_t>(bytes, sizeof fill.texel));
  if (listed(read_, texture.data())) paint();
  add_once(written_, texture.data());
  if (used_ == draws_.size()) draws_.push_back(std::make_unique<Queued>());
  Queued& entry = *draws_[used_++];
  entry.fills = true;
  entry.fill = fill;
  entry.frame.primitives.clear();
  entry.frame.planes.clear();
  entry.top = fill.rect.top;
  entry.bottom = fill.rect.bottom;
}

// Rows [top, bottom) cut into `bands` bands that carry about the same work, so that draws
// whose pixels crowd into a few rows still share out evenly. `cuts` receives bands + 1 row
// numbers. Every row belongs to exactly one band, which keeps the pixels the same however
// the rows are cut.
void DrawQueue::cut_bands(size_t count, int32_t top, int32_t bottom, unsigned bands, std::vector<int32_t>& cuts) {
  std::vector<int64_t>& row_work = row_work_;
  row_work.assign(size_t(bottom - top) + 1, 0);
  int64_t work = 0;
  const auto add = [&](int32_t y0, int32_t y1, int64_t width) {
    row_work[size_t(y0 - top)] += width;
    row_work[size_t(y1 - top)] -= width;
    work += width * (y1 - y0);
  };
  for (size_t i = 0; i < count; ++i) {
    const Queued& queued = *draws_[i];
    // A filled texel costs a small part of a shaded one.
    if (queued.fills) add(queued.top, queued.bottom, (queued.fill.rect.right - queued.fill.rect.left) / fill_cost_divisor);
    for (const Primitive& p : queued.frame.primitives) add(p.y0, p.y1, p.x1 - p.x0);
  }
  cuts.assign(1, top);
  int64_t width = 0, done = 0;
  for (int32_t y = top; y < bottom && cuts.size() < bands; ++y) {
    width += row_work[size_t(y - top)];
    done += width;
    if (done * int64_t(bands) >= work * int64_t(cuts.size()) && y + 1 - cuts.back() >= min_band_rows) {
      cuts.push_back(y + 1);
    }
  }
  if (cuts.back() < bottom) cuts.push_back(bottom);
}

void DrawQueue::paint() {
  const size_t count = used_;
  used_ = 0;
  primitives_ = 0;
  read_.clear();
  written_.clear();
  int32_t top = INT32_MAX, bottom = INT32_MIN;
  int64_t work = 0;
  for (size_t i = 0; i < count; ++i) {
    const Queued& queued = *draws_[i];
    top = std::min(top, queued.top);
    bottom = std::max(bottom, queued.bottom);
    for (const Primitive& p : queued.frame.primitives) work += int64_t(p.x1 - p.x0) * (p.y1 - p.y0);
  }
  if (top >= bottom) return;
  const auto paint_rows = [&](int32_t band_top, int32_t band_bottom) {
    for (size_t i = 0; i < count; ++i) {
      const Queued& queued = *draws_[i];
      const int32_t from = std::max(queued.top, band_top), to = std::min(queued.bottom, band_bottom);
      if (from >= to) continue;
      if (queued.fills) {
        fill_rows(queued.fill, from, to);
      } else {
        const auto paint = queued.wide ? wide_lanes::paint_rows : narrow_lanes::paint_rows;
        paint(queued.setup, queued.layout, queued.frame, from, to);
      }
    }
  };
  if (pool_.threads() == 1 || work < parallel_threshold || bottom - top < 2 * min_band_rows) {
    // Band by band here too, so that the rows every draw goes over stay in the cache.
    for (int32_t band = top; band < bottom; band += cache_band_rows) paint_rows(band, std::min(bottom, band + cache_band_rows));
    return;
  }
  std::vector<int32_t>& cuts = cuts_;
  cut_bands(count, top, bottom, std::min<unsigned>(pool_.threads() * bands_per_thread, unsigned((bottom - top) / min_band_rows)),
            cuts);
  pool_.run(unsigned(cuts.size() - 1), [&](unsigned band) { paint_rows(cuts[band], cuts[band + 1]); });
}

}  // namespace host::gpu
