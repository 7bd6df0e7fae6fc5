#include "src/app/news_per_day.h"

#include <cmath>

#include <fmt/format.h>

namespace kivora::app {

std::string news_per_day_label(std::optional<double> per_day) {
  if (!per_day || !std::isfinite(*per_day) || *per_day < 0) return "";
  const double x = *per_day;
  if (std::round(x * 10) < 1) return "0";
  if (x < 9.95) return fmt::format("{:.1f}", x);
  return fmt::format("{:.0f}", std::round(x));
}

}  // namespace kivora::app
