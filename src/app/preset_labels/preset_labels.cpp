#include "src/app/preset_labels/preset_labels.h"

#include <time.h>

#include <algorithm>
#include <ctime>

namespace kivora::app {

namespace {

std::string format_local(int64_t unix_secs, const char* format) {
  time_t seconds = static_cast<time_t>(unix_secs);
  tm local{};
  if (::localtime_r(&seconds, &local) == nullptr) return "";
  char text[32];
  size_t length = std::strftime(text, sizeof text, format, &local);
  return std::string(text, length);
}

}  // namespace

std::string profile_display_name(std::string_view id, std::string_view name, i18n::Language language) {
  if (!name.empty()) return std::string(name);
  if (id != "default") return std::string(id);
  switch (language) {
    case i18n::Language::SimplifiedChinese: return "默认";
    case i18n::Language::Japanese: return "デフォルト";
    case i18n::Language::English: break;
  }
  return "Default";
}

std::string local_date_label(std::optional<std::string_view> text) {
  if (!text || text->empty()) return "";
  if (auto time = json::parse_rfc3339(*text)) return format_local(time->unix_secs, "%Y-%m-%d");
  bool boundary = text->size() == 10 || (text->size() > 10 && (static_cast<unsigned char>((*text)[10]) & 0xC0) != 0x80);
  return std::string(boundary ? text->substr(0, 10) : *text);
}

std::string last_refresh_time(std::optional<json::UtcTime> at) {
  if (!at) return "";
  return format_local(at->unix_secs, "%H:%M");
}

uint64_t refresh_delay(uint32_t refresh_minutes, uint32_t failures) {
  uint64_t base = uint64_t{refresh_minutes} * 60;
  if (failures == 0) return base;
  uint64_t cap = refresh_minutes <= 30 ? 1800 : base;
  return std::min(cap, base << std::min<uint32_t>(failures, 6));
}

}  // namespace kivora::app
