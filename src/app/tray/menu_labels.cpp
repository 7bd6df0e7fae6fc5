#include "src/app/tray/menu_labels.h"

#include <array>

namespace kivora::tray {
namespace {

// By label, then by language: English, Simplified Chinese, Japanese.
constexpr std::array<std::array<std::string_view, 3>, 9> kLabels = {{
    {"Next wallpaper", "下一张壁纸", "次の壁紙"},
    {"Refresh now", "立即刷新", "今すぐ更新"},
    {"Updating…", "正在更新…", "更新中…"},
    {"Show news widget", "显示新闻组件", "ニュースウィジェットを表示"},
    {"Show hotspots", "显示注视点", "注目ポイントを表示"},
    {"Source preset", "订阅源预设", "ソースプリセット"},
    {"Default", "默认", "デフォルト"},
    {"Settings…", "设置…", "設定…"},
    {"Quit", "退出", "終了"},
}};

}  // namespace

std::string_view menu_label(MenuLabel label, i18n::Language language) {
  const size_t column = static_cast<size_t>(language);
  return kLabels[static_cast<size_t>(label)][column < 3 ? column : 0];
}

}  // namespace kivora::tray
