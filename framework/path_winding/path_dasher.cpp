#include "framework/path_winding/path_dasher.h"

#include <algorithm>
#include <cmath>

#include "base/overloaded.h"

namespace brix {
namespace {

// Half the flattening tolerance of the stroke's 0.25, for its resolution scale of 2.
constexpr float kFlatness = 0.125f;
constexpr int kMaxSteps = 1024;

float distance(Point<float> a, Point<float> b) { return std::hypot(b.x - a.x, b.y - a.y); }

int steps_for(float second_difference) {
  float n = std::ceil(std::sqrt(second_difference / (4 * kFlatness)));
  return std::clamp(static_cast<int>(std::isfinite(n) ? n : kMaxSteps), 1, kMaxSteps);
}

// The subpaths as polylines: curves replaced by lines whose distance from the curve stays
// within the flatness.
struct Polyline {
  std::vector<Point<float>> points;
  bool ended = false;
};

std::vector<Polyline> flatten(const std::vector<PathCommand>& path) {
  std::vector<Polyline> lines;
  Point<float> current{0, 0};
  auto open_line = [&]() -> Polyline& {
    if (lines.empty() || lines.back().ended) lines.push_back({{current}, false});
    return lines.back();
  };
  for (const PathCommand& command : path) {
    std::visit(
        base::Overloaded{[&](const path_command::Begin& c) {
                     current = c.at;
                     lines.push_back({{current}, false});
                   },
                   [&](const path_command::LineTo& c) {
                     open_line().points.push_back(c.to);
                     current = c.to;
                   },
                   [&](const path_command::QuadTo& c) {
                     Polyline& line = open_line();
                     float dd = std::hypot(current.x - 2 * c.control.x + c.to.x, current.y - 2 * c.control.y + c.to.y);
                     int n = steps_for(dd);
                     for (int i = 1; i <= n; ++i) {
                       float t = static_cast<float>(i) / static_cast<float>(n);
                       float u = 1 - t;
                       line.points.push_back({u * u * current.x + 2 * u * t * c.control.x + t * t * c.to.x,
                                              u * u * current.y + 2 * u * t * c.control.y + t * t * c.to.y});
                     }
                     current = c.to;
                   },
                   [&](const path_command::CubicTo& c) {
                     Polyline& line = open_line();
                     Point<float> p0 = current;
                     float dd = std::max(std::hypot(p0.x - 2 * c.control1.x + c.control2.x,
                                                    p0.y - 2 * c.control1.y + c.control2.y),
                                         std::hypot(c.control1.x - 2 * c.control2.x + c.to.x,
                                                    c.control1.y - 2 * c.control2.y + c.to.y));
                     int n = steps_for(3 * dd);
                     for (int i = 1; i <= n; ++i) {
                       float t = static_cast<float>(i) / static_cast<float>(n);
                       float u = 1 - t;
                       auto at = [&](float a, float b, float c2, float d) {
                         return u * u * u * a + 3 * u * u * t * b + 3 * u * t * t * c2 + t * t * t * d;
                       };
                       line.points.push_back({at(p0.x, c.control1.x, c.control2.x, c.to.x),
                                              at(p0.y, c.control1.y, c.control2.y, c.to.y)});
                     }
                     current = c.to;
                   },
                   [&](const path_command::End& c) {
                     if (lines.empty() || lines.back().ended) return;
                     Polyline& line = lines.back();
                     if (c.close) {
                       line.points.push_back(line.points.front());
                       current = line.points.front();
                     }
                     line.ended = true;  // a later segment starts a new subpath
                   }},
        command);
  }
  return lines;
}

class DashWriter {
 public:
  DashWriter(const std::vector<float>& dashes, std::vector<PathCommand>& out) : dashes_(dashes), out_(out) {}

  void walk(const std::vector<Point<float>>& points) {
    index_ = 0;
    remaining_ = dashes_[0];
    on_ = true;
    dash_.assign(1, points.front());
    for (size_t i = 1; i < points.size(); ++i) {
      Point<float> a = points[i - 1];
      Point<float> b = points[i];
      float length = distance(a, b);
      float position = 0;
      while (length - position > remaining_) {
        position += remaining_;
        float t = position / length;
        Point<float> cut{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
        if (on_) {
          dash_.push_back(cut);
          flush();
        } else {
          dash_.assign(1, cut);
        }
        on_ = !on_;
        index_ = (index_ + 1) % dashes_.size();
        remaining_ = dashes_[index_];
      }
      remaining_ -= length - position;
      if (on_) dash_.push_back(b);
    }
    if (on_) flush();
  }

 private:
  // Writes the dash as an open subpath unless it has no length.
  void flush() {
    bool has_length = std::any_of(dash_.begin(), dash_.end(), [&](Point<float> p) { return p != dash_.front(); });
    if (has_length) {
      out_.push_back(path_command::Begin{dash_.front()});
      for (size_t i = 1; i < dash_.size(); ++i) out_.push_back(path_command::LineTo{dash_[i]});
      out_.push_back(path_command::End{false});
    }
    dash_.clear();
  }

  const std::vector<float>& dashes_;
  std::vector<PathCommand>& out_;
  std::vector<Point<float>> dash_;
  size_t index_ = 0;
  float remaining_ = 0;
  bool on_ = true;
};

}  // namespace

std::vector<PathCommand> dash_path(const std::vector<PathCommand>& path, const std::vector<float>& dashes) {
  std::vector<PathCommand> out;
  DashWriter writer(dashes, out);
  for (const Polyline& line : flatten(path)) {
    if (line.points.size() >= 2) writer.walk(line.points);
  }
  return out;
}

}  // namespace brix
