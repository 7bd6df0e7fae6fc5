/*
 * Keeps the kit's language as an App global and looks its texts up in a fixed table. A code is
 * reduced to one of the known codes before it is stored or used to choose a column, so the rest of
 * the code meets no other value. Looking up by key alone reads the stored code and then follows
 * the same path as looking up for a given language.
 */
#include "kit/locale/locale.h"

#include <array>

#include "framework/app/app.h"

namespace brix_kit {

namespace {

struct KitText {
  std::string_view key;
  std::string_view en;
  std::string_view zh_cn;
  std::string_view ja;
};

constexpr std::array kKitTexts{
    KitText{"Select.placeholder", "Select…", "请选择…", "選択してください…"},
    KitText{"TitleBar.minimize", "Minimize", "最小化", "最小化"},
    KitText{"TitleBar.maximize", "Maximize", "最大化", "最大化"},
    KitText{"TitleBar.restore", "Restore", "还原", "元に戻す"},
    KitText{"TitleBar.close", "Close", "关闭", "閉じる"},
    KitText{"Spinner.loading", "Loading", "正在加载", "読み込み中"},
};

constexpr std::string_view kKnownCodes[] = {"en", "zh-CN", "ja"};

// Answers with the view from kKnownCodes, not the caller's own, so set_locale can pass it to
// from_static however short-lived the argument is.
std::string_view known_code(std::string_view code) {
  for (std::string_view known : kKnownCodes) {
    if (code == known) return known;
  }
  return "en";
}

}  // namespace

void set_locale(brix::App& app, std::string_view code) {
  std::string_view known = known_code(code);
  const KitLocale* current = app.try_read_global<KitLocale>();
  // A repeated language stops here, before observers are notified. With nothing stored yet, even
  // "en" goes on to be written.
  if (current != nullptr && current->code.view() == known) return;
  app.set_global(KitLocale{brix::SharedString::from_static(known)});
}

brix::SharedString locale(brix::App& app) {
  const KitLocale* current = app.try_read_global<KitLocale>();
  return current != nullptr ? current->code : brix::SharedString("en");
}

brix::SharedString translate(brix::App& app, std::string_view key) { return translate_in(locale(app).view(), key); }

brix::SharedString translate_in(std::string_view code, std::string_view key) {
  for (const KitText& text : kKitTexts) {
    if (text.key != key) continue;
    // Callers may pass any code: "fr" becomes "en" and takes the English column.
    std::string_view known = known_code(code);
    if (known == "zh-CN") return brix::SharedString::from_static(text.zh_cn);
    if (known == "ja") return brix::SharedString::from_static(text.ja);
    return brix::SharedString::from_static(text.en);
  }
  return brix::SharedString(key);
}

}  // namespace brix_kit
