#pragma once

#include <array>
#include <string_view>

// The words the text benchmarks build their English, Chinese and Japanese paragraphs from.
namespace bench_words {

inline constexpr std::array<std::string_view, 12> kEnglish = {
    "wallpaper", "the", "feed", "of", "news", "channel", "image", "today", "designer", "rotates", "every", "hour"};
inline constexpr std::array<std::string_view, 10> kChinese = {"壁纸", "新闻",   "频道", "今天", "设计师",
                                                              "图片", "每小时", "更新", "订阅", "桌面"};
inline constexpr std::array<std::string_view, 10> kJapanese = {
    "壁紙", "ニュース", "チャンネル", "今日は", "デザイナー", "画像", "毎時間", "更新します", "ちょっと", "ラーメン"};

}  // namespace bench_words
