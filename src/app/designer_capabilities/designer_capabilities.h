#pragma once

// What a catalogue designer can draw for a custom subscription. A designer's `capabilities`
// map an aspect-ratio text ("16:9") to the resolution labels offered for it.

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "base/ascii.h"

namespace kivora::app {

// The common aspect ratios, in the order the form lists them after the catalogue's own.
inline constexpr std::array<std::string_view, 10> kCommonAspectRatios = {
    "16:9", "9:16", "21:9", "3:2", "5:4", "4:3", "1:1", "4:5", "3:4", "2:3"};

// The aspect ratios with at least one resolution, each once: those of the catalogue's list
// in its order, then those of the common list in its order, then the rest sorted by text.
template <class Designer>
std::vector<std::string> aspect_ratios_for_designer(const std::vector<std::string>& catalogue_aspect_ratios,
                                                    const Designer& designer) {
  std::vector<std::string> candidates;
  for (const auto& [ratio, resolutions] : designer.capabilities) {
    if (!resolutions.empty()) candidates.push_back(ratio);
  }
  std::sort(candidates.begin(), candidates.end());
  std::vector<std::string> ordered;
  auto take = [&](std::string_view ratio) {
    auto found = std::find(candidates.begin(), candidates.end(), ratio);
    if (found == candidates.end()) return;
    ordered.push_back(std::move(*found));
    candidates.erase(found);
  };
  for (const std::string& ratio : catalogue_aspect_ratios) take(ratio);
  for (std::string_view ratio : kCommonAspectRatios) take(ratio);
  ordered.insert(ordered.end(), candidates.begin(), candidates.end());
  return ordered;
}

// Of "1K", "2K" and "4K", in that order, those the designer lists for exactly this aspect
// ratio, matched without regard to ASCII case and always written in upper case.
template <class Designer>
std::vector<std::string> resolutions_for_designer(const Designer& designer, std::string_view aspect_ratio) {
  std::vector<std::string> offered;
  for (const auto& [ratio, resolutions] : designer.capabilities) {
    if (ratio != aspect_ratio) continue;
    for (std::string_view label : {"1K", "2K", "4K"}) {
      bool listed = std::any_of(resolutions.begin(), resolutions.end(), [&](const auto& entry) {
        return base::equal_ignoring_ascii_case(entry, label);
      });
      if (listed) offered.emplace_back(label);
    }
  }
  return offered;
}

}  // namespace kivora::app
