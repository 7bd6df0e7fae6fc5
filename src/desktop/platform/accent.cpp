#include "src/desktop/platform/accent.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "host/shell/desktop_settings.h"
#include "src/desktop/platform/registry.h"

namespace kivora::platform {

namespace {

constexpr std::string_view kAccentKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Accent";
constexpr int kHalvings = 14;

uint8_t to_byte(float value) { return static_cast<uint8_t>(std::clamp(std::round(value), 0.0f, 255.0f)); }

Rgb towards_white(Rgb colour, float fraction) {
  auto mix = [fraction](uint8_t c) { return to_byte(c + (255.0f - c) * fraction); };
  return {mix(colour.r), mix(colour.g), mix(colour.b)};
}

bool is_black(Rgb colour) { return colour.r == 0 && colour.g == 0 && colour.b == 0; }

// Hue (0..1), saturation and value of a colour whose channels are divided by 255.
struct Hsv {
  float h = 0;
  float s = 0;
  float v = 0;
};

Hsv to_hsv(Rgb colour) {
  float r = colour.r / 255.0f, g = colour.g / 255.0f, b = colour.b / 255.0f;
  float v = std::max({r, g, b});
  float chroma = v - std::min({r, g, b});
  Hsv hsv{0, v <= 1e-6f ? 0.0f : chroma / v, v};
  if (chroma > 1e-6f) {
    float sector;
    if (std::abs(v - r) <= 1e-6f) {
      sector = (g - b) / chroma;
      if (sector < 0) sector += 6;
    } else if (std::abs(v - g) <= 1e-6f) {
      sector = (b - r) / chroma + 2;
    } else {
      sector = (r - g) / chroma + 4;
    }
    hsv.h = sector / 6;
  }
  return hsv;
}

Rgb from_hsv(float h, float s, float v) {
  if (s <= 1e-6f) return {to_byte(v * 255), to_byte(v * 255), to_byte(v * 255)};
  float chroma = v * s;
  float scaled = h * 6;
  int sector = static_cast<int>(std::floor(scaled)) % 6;
  float x = chroma * (1 - std::abs(std::fmod(scaled, 2.0f) - 1));
  float m = v - chroma;
  float r = 0, g = 0, b = 0;
  switch (sector) {
    case 0:
      r = chroma, g = x;
      break;
    case 1:
      r = x, g = chroma;
      break;
    case 2:
      g = chroma, b = x;
      break;
    case 3:
      g = x, b = chroma;
      break;
    case 4:
      r = x, b = chroma;
      break;
    default:
      r = chroma, b = x;
      break;
  }
  return {to_byte((r + m) * 255), to_byte((g + m) * 255), to_byte((b + m) * 255)};
}

// The largest value in [0, upper] whose colour stays at a luminance of at most 0.2.
template <class Colour>
Rgb darken_into_band(const Colour& colour_of, float upper) {
  float low = 0, high = upper;
  for (int i = 0; i < kHalvings; ++i) {
    float middle = (low + high) / 2;
    if (relative_luminance(colour_of(middle)) <= 0.2f) {
      low = middle;
    } else {
      high = middle;
    }
  }
  return colour_of(low);
}

Rgb entry(const std::vector<uint8_t>& palette, size_t index) {
  return {palette[4 * index], palette[4 * index + 1], palette[4 * index + 2]};
}

// The accent the user chose on the desktop, as both shades.
std::optional<std::pair<Rgb, Rgb>> portal_accents() {
  base::Result<std::optional<host::shell::AccentColor>> accent = host::shell::portal_accent_color();
  if (!accent.ok() || !*accent) return std::nullopt;
  const host::shell::AccentColor& chosen = **accent;
  Rgb colour{to_byte(static_cast<float>(chosen.red * 255)), to_byte(static_cast<float>(chosen.green * 255)),
             to_byte(static_cast<float>(chosen.blue * 255))};
  return std::pair{colour, colour};
}

std::optional<std::pair<Rgb, Rgb>> registry_accents() {
  auto registry = host::shell::Registry::for_current_user();
  if (!registry) return std::nullopt;
  auto palette = registry->read_binary(RegistryRoot::CurrentUser, kAccentKey, "AccentPalette");
  // The reader's buffer holds 32 bytes; a longer value does not fit.
  if (palette && palette->size() >= 8 && palette->size() <= 32 && !is_black(entry(*palette, 1))) {
    Rgb primary = entry(*palette, 1);
    Rgb secondary = primary;
    if (palette->size() >= 20) {
      if (!is_black(entry(*palette, 4))) {
        secondary = entry(*palette, 4);
      } else if (!is_black(entry(*palette, 3))) {
        secondary = entry(*palette, 3);
      }
    } else if (palette->size() >= 16 && !is_black(entry(*palette, 3))) {
      secondary = entry(*palette, 3);
    }
    return std::pair{primary, secondary};
  }
  auto menu = registry->read_dword(RegistryRoot::CurrentUser, kAccentKey, "AccentColorMenu");
  if (menu && (*menu & 0xFFFFFF) != 0) {
    Rgb colour{static_cast<uint8_t>(*menu), static_cast<uint8_t>(*menu >> 8), static_cast<uint8_t>(*menu >> 16)};
    return std::pair{colour, colour};
  }
  return std::nullopt;
}

}  // namespace

float relative_luminance(Rgb colour) {
  auto linear = [](uint8_t byte) {
    float x = byte / 255.0f;
    return x <= 0.04045f ? x / 12.92f : std::pow((x + 0.055f) / 1.055f, 2.4f);
  };
  return 0.2126f * linear(colour.r) + 0.7152f * linear(colour.g) + 0.0722f * linear(colour.b);
}

AccentPalette accent_palette() {
  auto accents = portal_accents();
  if (!accents) accents = registry_accents();
  if (!accents) return kFallbackAccentPalette;
  return accent_colors(accents->first, accents->second);
}

AccentPalette accent_colors(Rgb primary, Rgb secondary) {
  Rgb accent = primary;
  if (relative_luminance(primary) < 0.35f) {
    float low = 0, high = 1;
    for (int i = 0; i < kHalvings; ++i) {
      float middle = (low + high) / 2;
      if (relative_luminance(towards_white(primary, middle)) >= 0.35f) {
        high = middle;
      } else {
        low = middle;
      }
    }
    accent = towards_white(primary, high);
  }
  return {accent, towards_white(accent, 0.38f), accent, deep_accent(secondary)};
}

Rgb deep_accent(Rgb colour) {
  Hsv hsv = to_hsv(colour);
  float luminance = relative_luminance(colour);
  float saturation = (hsv.s < 0.06f || hsv.s > 0.84f) ? hsv.s : std::min(2.1f * hsv.s, 0.84f);
  saturation = std::clamp(saturation, 0.0f, 1.0f);
  if (luminance >= 0.06f && luminance <= 0.2f && (hsv.s < 0.06f || hsv.s >= 0.35f)) return colour;

  auto colour_of = [&](float value) { return from_hsv(hsv.h, saturation, value); };
  if (luminance > 0.2f) return darken_into_band(colour_of, std::max(hsv.v, 0.55f));
  if (luminance < 0.06f) {
    float low = hsv.v, high = 1;
    for (int i = 0; i < kHalvings; ++i) {
      float middle = (low + high) / 2;
      if (relative_luminance(colour_of(middle)) >= 0.08f) {
        high = middle;
      } else {
        low = middle;
      }
    }
    Rgb lightened = colour_of(high);
    return relative_luminance(lightened) > 0.2f ? deep_accent(lightened) : lightened;
  }
  Rgb same_value = colour_of(std::min(hsv.v, 1.0f));
  if (relative_luminance(same_value) <= 0.2f) return same_value;
  return darken_into_band(colour_of, hsv.v);
}

bool apps_use_dark_theme() { return host::shell::dark_appearance_chosen(); }

}  // namespace kivora::platform
