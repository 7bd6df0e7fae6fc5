#pragma once

#include <optional>
#include <string>

namespace kivora::app {

// How many stories a source has a day, as the pages show it: empty when unknown, not a
// number, infinite or negative; "0" below 0.05; one decimal below 9.95 ("2.3"); else a whole
// number, rounded half away from zero ("15").
std::string news_per_day_label(std::optional<double> per_day);

}  // namespace kivora::app
