/*
 * Builds the settings view and turns what its controls report into changes of the configuration,
 * the custom form and the view itself. settings_view_new creates the pickers and inputs,
 * subscribes to them and starts the preview rotation. After that a confirmed choice goes to a
 * small function for its picker, Enter in a text input goes to a member of the view, and number
 * inputs run through a table of limits and setters. In the other direction, on_store_changed picks
 * up a page asked for through the store and passes it to set_page.
 */
#include "src/ui/settings/settings_view.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "framework/app/app.h"
#include "framework/app/context.h"
#include "framework/window/window.h"
#include "kit/input/input_state.h"
#include "kit/select/select_state.h"
#include "src/app/app_shared.h"
#include "src/app/custom_form.h"
#include "src/desktop/idle/activity.h"
#include "src/ui/glue/input_updates.h"
#include "src/ui/glue/preset_editor_clicks.h"
#include "src/ui/settings/number_setting.h"
#include "src/ui/settings/preview_rotation.h"
#include "src/ui/settings/source_flyout.h"
#include "src/ui/state/feed_actions.h"
#include "src/ui/state/setters.h"
#include "src/ui/state/source_actions.h"
#include "src/ui/state/store_updates.h"
#include "src/ui/state/ui_store.h"

namespace kivora::ui::settings {
namespace {

using brix_kit::InputEvent;
using brix_kit::InputState;
using brix_kit::SelectEvent;
using brix_kit::SelectState;

// An example of what the feed address input takes.
constexpr const char* kFeedUrlExample = "https://example.com/feeds/thumb.json";

// A null placeholder leaves the input without one. The text goes in through from_static, so pass a
// string that lives as long as the program, such as a literal.
brix::Entity<InputState> new_input(brix::Window& window, brix::App& app, const char* placeholder) {
  return app.new_entity<InputState>([&](brix::Context<InputState>& cx) {
    InputState input(window, cx);
    if (placeholder) input.set_placeholder(brix::SharedString::from_static(placeholder));
    return input;
  });
}

brix::Entity<InputState> new_number_input(brix::Window& window, brix::App& app) {
  brix::Entity<InputState> input = new_input(window, app, nullptr);
  app.update_entity(input, [](InputState& state, brix::Context<InputState>& cx) { state.set_number_mode(true, cx); });
  return input;
}

ChoiceSelect new_select(brix::Window& window, brix::App& app) {
  return app.new_entity<SelectState<ChoiceItem>>(
      [&](brix::Context<SelectState<ChoiceItem>>& cx) { return SelectState<ChoiceItem>(window, cx); });
}

// What a confirmed choice does, by the chosen item's value (its position in the picker).
using ChoiceHandler = void (*)(SettingsView&, size_t, brix::App&);

// A confirm without an item (Enter on no row) changes nothing.
brix::Subscription on_choice(const ChoiceSelect& select, ChoiceHandler handler, brix::Context<SettingsView>& cx) {
  return cx.subscribe<SelectEvent>(select, [handler](SettingsView& view, ChoiceSelect, const SelectEvent& event,
                                                     brix::Context<SettingsView>& context) {
    const auto& confirm = std::get<brix_kit::select_event::Confirm>(event);
    if (confirm.value) handler(view, static_cast<size_t>(*confirm.value), context.app());
  });
}

// The app functions take a 32-bit position, so a larger value is held at INT32_MAX instead of
// wrapping negative: 3 stays 3, and 3000000000 becomes 2147483647.
int32_t position_of(size_t value) { return static_cast<int32_t>(std::min<size_t>(value, INT32_MAX)); }

void choose_preset(SettingsView& view, size_t value, brix::App&) {
  state::on_profile_select(view.shared, view.preset_select_ids, value);
}
void choose_custom_artist(SettingsView& view, size_t value, brix::App&) {
  if (view.shared) app::choose_custom_designer(view.shared, position_of(value));
}
void choose_custom_aspect(SettingsView& view, size_t value, brix::App&) {
  if (view.shared) app::choose_custom_aspect(view.shared, position_of(value));
}
void choose_custom_resolution(SettingsView& view, size_t value, brix::App&) {
  if (view.shared) app::choose_custom_resolution(view.shared, position_of(value));
}
// The one choice that also needs the App, which is why ChoiceHandler carries it for all of them.
void choose_language(SettingsView& view, size_t value, brix::App& app) {
  state::on_language_select(view.shared, value, app);
}
void choose_strategy(SettingsView& view, size_t value, brix::App&) { state::on_strategy_select(view.shared, value); }
void choose_source_memory(SettingsView& view, size_t value, brix::App&) {
  state::on_source_memory_select(view.shared, value);
}
void choose_hotspot_mode(SettingsView& view, size_t value, brix::App&) {
  state::on_hotspot_mode_select(view.shared, value);
}

// Runs `f` with the view's window; nothing when the window is gone.
template <class F>
void in_view_window(brix::EntityId view, brix::App& app, F&& f) {
  // The window is looked up by the view's id at each call, because the subscriptions hand their
  // callbacks an App but no window. If the window has gone, f never runs and the caller is not
  // told.
  std::optional<brix::WindowId> window = app.entity_window(view);
  if (!window) return;
  (void)app.update_window(*window, [&](brix::AnyView, brix::Window& w, brix::App& a) { f(w, a); });
}

using EnterHandler = void (SettingsView::*)(brix::Window&, brix::Context<SettingsView>&);

brix::Subscription on_enter(const brix::Entity<InputState>& input, EnterHandler handler,
                            brix::Context<SettingsView>& cx) {
  // The handlers need a window, so the call is wrapped in an update of the view's own. The handler
  // is a member pointer, which lets one function serve both the preset name and the feed address.
  return cx.subscribe<InputEvent>(input, [handler](SettingsView& view, brix::Entity<InputState>,
                                                   const InputEvent& event, brix::Context<SettingsView>& context) {
    if (!std::holds_alternative<brix_kit::input_event::PressEnter>(event)) return;
    in_view_window(context.entity_id(), context.app(),
                   [&](brix::Window& window, brix::App&) { (view.*handler)(window, context); });
  });
}

// The General page's number inputs, in the order the page shows them, with the setter that
// stores each.
using NumberStore = void (*)(app::AppShared&, int32_t);
struct NumberSetting {
  std::optional<brix::Entity<InputState>> SettingsView::*input;
  NumberLimits limits;
  NumberStore store;
};
// The step and commit callbacks keep references to these rows, so the rows must outlive the
// subscriptions; as a namespace-level array they do. A new number setting needs a row here and its
// input created in settings_view_new before the loop over this table.
const NumberSetting kNumberSettings[] = {
    {&SettingsView::refresh_minutes_input, kRefreshMinutesLimits, state::set_refresh_minutes},
    {&SettingsView::concurrency_input, kConcurrencyLimits, state::set_concurrency},
    {&SettingsView::rotate_minutes_input, kRotateMinutesLimits, state::set_rotate_minutes},
    {&SettingsView::news_hours_input, kNewsHoursLimits, state::set_news_hours},
    {&SettingsView::hotspot_seconds_input, kHotspotSecondsLimits, state::set_hotspot_seconds},
};

// The input shows exactly what was stored, also without the shared context, which stores
// nothing.
void store_number(const SettingsView& view, const brix::Entity<InputState>& input, int32_t value,
                  const NumberSetting& setting, brix::Context<SettingsView>& cx) {
  in_view_window(cx.entity_id(), cx.app(),
                 [&](brix::Window& w, brix::App& a) { glue::set_input_number(input, value, w, a); });
  if (view.shared) setting.store(*view.shared, value);
}

brix::Subscription on_number_step(const NumberSetting& setting, brix::Context<SettingsView>& cx, SettingsView& view) {
  return cx.subscribe<InputEvent>(
      *(view.*setting.input), [&setting](SettingsView& v, brix::Entity<InputState> from, const InputEvent& event,
                                         brix::Context<SettingsView>& context) {
        const auto* step = std::get_if<brix_kit::input_event::Step>(&event);
        if (!step) return;
        // A step counts from the text in the input, not from the stored setting, so typing that
        // was not yet committed is the starting point. The text is copied out before store_number
        // rewrites the input.
        const std::string text = context.app().read_entity(from).text();
        store_number(v, from, stepped_number(text, setting.limits, step->direction), setting, context);
      });
}

// Enter, or the focus leaving the input, commits what was typed; typing alone stores nothing.
brix::Subscription on_number_commit(const NumberSetting& setting, brix::Context<SettingsView>& cx, SettingsView& view) {
  return cx.subscribe<InputEvent>(*(view.*setting.input),
                                  [&setting](SettingsView& v, brix::Entity<InputState> from, const InputEvent& event,
                                             brix::Context<SettingsView>& context) {
                                    // Enter followed by leaving the input commits twice. The
                                    // second pass starts from the text the first one wrote back,
                                    // not from what was typed.
                                    if (!std::holds_alternative<brix_kit::input_event::PressEnter>(event) &&
                                        !std::holds_alternative<brix_kit::input_event::Blur>(event)) {
                                      return;
                                    }
                                    const std::string text = context.app().read_entity(from).text();
                                    store_number(v, from, committed_number(text, setting.limits), setting, context);
                                  });
}

}  // namespace

// Only takes over what it is given; the pickers and inputs stay empty optionals until
// settings_view_new fills them. In the initializers the names in parentheses are the parameters,
// not the members of the same name.
SettingsView::SettingsView(brix::Entity<state::UiStore> store, std::shared_ptr<app::AppShared> shared,
                           SettingsPage page)
    : page(page), store(std::move(store)), shared(std::move(shared)) {}
// Defaulted here instead of in the header because the view owns a unique_ptr to SourceFlyout,
// which the header only declares. Destroying or moving the view needs the complete type, and
// source_flyout.h is included above.
SettingsView::SettingsView(SettingsView&&) noexcept = default;
SettingsView& SettingsView::operator=(SettingsView&&) noexcept = default;
SettingsView::~SettingsView() = default;

SettingsView settings_view_new(brix::Entity<state::UiStore> store, std::shared_ptr<app::AppShared> shared,
                               SettingsPage page, brix::Window& window, brix::Context<SettingsView>& cx) {
  // The store handle is copied here, not moved, because the observation below still needs it.
  SettingsView view(store, std::move(shared), page);
  view.subscriptions.push_back(cx.observe(store, [](SettingsView& v, brix::Entity<state::UiStore>,
                                                    brix::Context<SettingsView>& c) { v.on_store_changed(c); }));
  brix::App& app = cx.app();
  view.preset_select = new_select(window, app);
  view.preset_name_input = new_input(window, app, "Preset name");
  view.feed_url_input = new_input(window, app, kFeedUrlExample);
  view.custom_artist_select = new_select(window, app);
  view.custom_aspect_select = new_select(window, app);
  view.custom_resolution_select = new_select(window, app);
  view.language_select = new_select(window, app);
  view.strategy_select = new_select(window, app);
  view.source_memory_select = new_select(window, app);
  view.hotspot_mode_select = new_select(window, app);
  view.refresh_minutes_input = new_number_input(window, app);
  view.concurrency_input = new_number_input(window, app);
  view.rotate_minutes_input = new_number_input(window, app);
  view.news_hours_input = new_number_input(window, app);
  view.hotspot_seconds_input = new_number_input(window, app);
  // The subscriptions dereference the optionals filled above, so a control has to be created
  // before its line here.
  view.subscriptions.push_back(on_choice(*view.preset_select, choose_preset, cx));
  view.subscriptions.push_back(on_enter(*view.preset_name_input, &SettingsView::commit_preset_name, cx));
  view.subscriptions.push_back(on_enter(*view.feed_url_input, &SettingsView::submit_feed_url, cx));
  view.subscriptions.push_back(on_choice(*view.custom_artist_select, choose_custom_artist, cx));
  view.subscriptions.push_back(on_choice(*view.custom_aspect_select, choose_custom_aspect, cx));
  view.subscriptions.push_back(on_choice(*view.custom_resolution_select, choose_custom_resolution, cx));
  view.subscriptions.push_back(on_choice(*view.language_select, choose_language, cx));
  view.subscriptions.push_back(on_choice(*view.strategy_select, choose_strategy, cx));
  view.subscriptions.push_back(on_choice(*view.source_memory_select, choose_source_memory, cx));
  view.subscriptions.push_back(on_choice(*view.hotspot_mode_select, choose_hotspot_mode, cx));
  for (const NumberSetting& setting : kNumberSettings) {
    view.subscriptions.push_back(on_number_step(setting, cx, view));
    view.subscriptions.push_back(on_number_commit(setting, cx, view));
  }
  // The ticker gets a weak handle because the view itself holds the task: a strong one could have
  // the view and its own ticker keep each other alive.
  view.preview_task = start_designer_preview_ticker(app.to_async(), cx.weak_entity());
  return view;
}

void SettingsView::set_page(SettingsPage next, brix::Context<SettingsView>& cx) {
  // Asking for the shown page normally ends here, without even counting a switch. With Designers
  // shown and a designer open, it clears open_designer and falls through to the common part below,
  // so going back to the gallery counts as a switch though page keeps its value.
  if (next == page) {
    if (page != SettingsPage::Designers || !open_designer) return;
    open_designer.reset();
  } else {
    page = next;
    // The open designer is cleared on arrival, not on leaving: going from an open designer to
    // Feeds keeps open_designer set, and the return to Designers resets it, so the page starts at
    // the gallery.
    if (next == SettingsPage::Designers) open_designer.reset();
    // Points and subscriptions shown fresh; the coordinator ignores it while signed out.
    if (next == SettingsPage::Custom && shared) shared->commands.send(app::AppCommand{app::command::ReloadAccount{}});
  }
  // Both routes reach this point. The id and bounds describe the same chip and are cleared
  // together; source_flyout is left alone, since the card still needs it while it fades.
  preset_editor = PresetEditor::Closed;
  active_item_id.reset();
  active_item_bounds.reset();
  ++page_switch_count;
  idle::touch();
  cx.notify();
}

void SettingsView::commit_preset_name(brix::Window& window, brix::Context<SettingsView>& cx) {
  glue::save_preset_name(*this, window, cx);
}

void SettingsView::submit_feed_url(brix::Window& window, brix::Context<SettingsView>& cx) {
  glue::import_typed_feed(*this, *feed_url_input, window, cx);
}

void SettingsView::on_store_changed(brix::Context<SettingsView>& cx) {
  std::optional<uint8_t> asked = cx.app().update_entity(
      store, [](state::UiStore& s, brix::Context<state::UiStore>&) { return state::take_settings_page(s); });
  if (asked) {
    // The byte is checked before it becomes a page: 4 shows Profile, while 6 or more yields no
    // page and leaves the shown one alone.
    if (std::optional<SettingsPage> requested = settings_page_from_byte(*asked)) set_page(*requested, cx);
  }
  // Needed even after set_page, which returns without notifying when the requested page is already
  // shown; other changes of the store have to be drawn too.
  cx.notify();
}

}  // namespace kivora::ui::settings
