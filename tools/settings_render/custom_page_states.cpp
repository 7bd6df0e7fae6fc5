#include "tools/settings_render/custom_page_states.h"

#include <string>

#include "src/ui/state/ui_store.h"

namespace settings_render {
namespace {

using kivora::app::CustomSourceRow;
using kivora::app::CustomSubscriptionRow;
using Text = kivora::app::Text;

CustomSourceRow source(int64_t id, const char* title, const char* daily) {
  CustomSourceRow row;
  row.id = id;
  row.title = Text(title);
  row.news_per_day = Text(daily);
  return row;
}

CustomSubscriptionRow subscription(int64_t id, const char* title, const char* format, uint32_t cost, uint32_t status,
                                   bool enabled, bool on_this_pc) {
  CustomSubscriptionRow row;
  row.key = Text("combo-" + std::to_string(id));
  row.title = Text(title);
  row.format = Text(format);
  row.id = id;
  row.unit_cost = cost;
  row.status = status;
  row.enabled = enabled;
  row.on_this_pc = on_this_pc;
  return row;
}

}  // namespace

void custom_page_signed_in(kivora::ui::state::UiStore& store) {
  kivora::app::AccountView& account = store.account;
  account.signed_in = true;
  account.email = Text("member@kivora.example");
  account.points_total = 1240;
  account.points_monthly_remaining = 840;
  account.points_monthly_quota = 1000;
  account.points_bonus = 400;
  account.points_reset_on = Text("2027-01-01");
  account.custom_subs_active = 2;
  account.custom_subs_max = 5;

  kivora::app::UiSnapshot& snapshot = store.snapshot;
  snapshot.custom_designer_labels = {Text("Aurora"), Text("Basalt"), Text("Cirrus")};
  snapshot.custom_aspect_labels = {Text("16:9"), Text("21:9"), Text("9:16")};
  snapshot.custom_resolution_labels = {Text("2K (1 pt)"), Text("4K (3 pt)")};
  snapshot.custom_designer_index = 0;
  snapshot.custom_aspect_index = 0;
  snapshot.custom_resolution_index = 1;
  CustomSourceRow subscribed = source(1, "Morning Ledger", "12");
  subscribed.subscribed = true;
  CustomSourceRow free = source(2, "Harbour Times", "3.4");
  free.free = true;
  CustomSourceRow selected = source(3, "Signal Weekly", "");
  selected.selected = true;
  CustomSourceRow locked = source(4, "Ridge Review", "0.8");
  locked.locked = true;
  snapshot.custom_sources = {subscribed, free, selected, locked, source(5, "Open Wire", "27")};
  snapshot.custom_selected_count = 1;
  snapshot.custom_free_count = 0;
  snapshot.custom_cost_label = Text("3");
  snapshot.custom_subscriptions = {
      subscription(101, "Morning Ledger · Aurora", "16:9 · 4K", 3, 0, true, true),
      subscription(102, "Harbour Times · Basalt", "9:16 · 2K", 0, 2, true, false),
      subscription(103, "Open Wire · Cirrus", "21:9 · 2K", 1, 1, false, false),
  };
  snapshot.custom_subscriptions[1].free_overlap = true;
}

void custom_page_list_and_message(kivora::ui::state::UiStore& store) {
  custom_page_signed_in(store);
  store.snapshot.custom_available = false;
  store.snapshot.custom_message = Text("not enough points");
}

void add_custom_page_specs(std::vector<PictureSpec>& specs) {
  struct State {
    const char* name;
    void (*prepare)(kivora::ui::state::UiStore&);
  };
  size_t turn = 0;
  for (State state : {State{"signed_in", custom_page_signed_in}, State{"list", custom_page_list_and_message}}) {
    for (bool dark : {false, true}) {
      for (uint8_t language : {0, 1, 2}) {
        specs.push_back({kivora::ui::settings::SettingsPage::Custom, dark, language, turn++ % 2 == 0 ? 1.0f : 2.0f,
                         state.name, state.prepare});
      }
    }
  }
}

}  // namespace settings_render
