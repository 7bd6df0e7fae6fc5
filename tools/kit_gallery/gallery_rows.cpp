/*
 * Builds the gallery's rows: each pairs a name, a cell height and a pointer position with a
 * closure that renders one kit control for the window, app and disabled flag it is handed. Inputs
 * and selects keep their state entities in a map shared by the row's closures and keyed by window,
 * filled when a window first draws the row. A row whose drop-down shows open also carries a
 * prepare step, which looks its state up in that map and so must run after the row was rendered in
 * the same window.
 */
#include "tools/kit_gallery/gallery_rows.h"

#include <map>
#include <memory>
#include <utility>

#include "framework/app/app.h"
#include "framework/app/context.h"
#include "framework/window/window.h"
#include "kit/button/button.h"
#include "kit/collapsible/collapsible.h"
#include "kit/icon/icon.h"
#include "kit/icon/icon_set.h"
#include "kit/input/input_state.h"
#include "kit/input/text_input.h"
#include "kit/layout/flex.h"
#include "kit/layout/style_ops.h"
#include "kit/scroll_area/scroll_area.h"
#include "kit/select/select.h"
#include "kit/spinner/spinner.h"
#include "kit/switch/switch.h"
#include "kit/theme/theme.h"
#include "kit/title_bar/title_bar.h"

namespace kit_gallery {

namespace {

using brix::AnyElement;
using brix::App;
using brix::Window;

// Controls do nothing in the gallery's pictures; in its window, the switches flip.
void ignore_click(const brix::ClickEvent&, brix::ElementWindow&, App&) {}

// The closure keeps the label and icon as bare pointers, so both must outlive the row; the callers
// pass string literals. A null icon means a button without one.
GalleryRow button_row(std::string name, brix_kit::ButtonVariant variant, const char* label, const char* icon) {
  return GalleryRow{
      std::move(name), 56, true, 16, 16, [variant, label, icon](Window&, App& app, bool disabled) {
        brix_kit::Button button =
            brix_kit::Button(label).label(label).variant(variant).disabled(disabled).on_click(ignore_click);
        // The builder methods are called on an rvalue, so the button is moved through the call and
        // assigned back.
        if (icon != nullptr) button = std::move(button).icon(icon);
        return AnyElement(std::move(button).render(app));
      }};
}

// A null label gives a switch without text, which then takes its id from its state: "sw-on" when
// checked, "sw-off" when not. Otherwise the label, such as "On", serves as both id and text.
GalleryRow switch_row(std::string name, bool checked, const char* label) {
  return GalleryRow{std::move(name), 56, true, 16, 10, [checked, label](Window& window, App& app, bool disabled) {
                      brix_kit::Switch control = brix_kit::Switch(label ? label : (checked ? "sw-on" : "sw-off"))
                                                     .checked(checked)
                                                     .disabled(disabled)
                                                     .on_change([](bool, brix::ElementWindow&, App&) {});
                      if (label != nullptr) control = std::move(control).label(label);
                      return AnyElement(std::move(control).render(window, app));
                    }};
}

// The strip takes the full width and wraps, so the icons run on to further lines however many are
// embedded.
AnyElement icon_strip(App& app) {
  brix::Div strip = brix_kit::h_flex();
  brix_kit::set_gap(strip.style(), brix::Pixels(6));
  strip.style().flex_wrap = brix::FlexWrap::Wrap;
  strip.style().size.width = brix::Length::fraction(1);
  for (const brix_kit::EmbeddedIcon& icon : brix_kit::embedded_icons()) {
    strip = std::move(strip).child(
        AnyElement(brix_kit::Icon(brix::SharedString::from_static(icon.path)).size(brix::Pixels(20)).render(app)));
  }
  return AnyElement(std::move(strip));
}

// The two states get different ids, "closed" and "open". The disabled flag is ignored.
GalleryRow collapsible_row(std::string name, bool collapsed) {
  return GalleryRow{std::move(name), 96, false, 0, 0, [collapsed](Window& window, App& app, bool) {
                      brix::Div header = brix_kit::h_flex().child(brix::SharedString("Channels & RSS feeds"));
                      brix::Div body = brix_kit::v_flex()
                                           .child(brix::SharedString("Imported bundles"))
                                           .child(brix::SharedString("No imported feeds yet"));
                      // Read from the theme at each render rather than when the row is built, so
                      // the body follows the theme in force.
                      body.style().text.color = brix_kit::Theme::global(app).colors.muted_foreground;
                      return AnyElement(brix_kit::Collapsible(collapsed ? "closed" : "open")
                                            .collapsed(collapsed)
                                            .header(AnyElement(std::move(header)))
                                            .content(AnyElement(std::move(body)))
                                            .render(window, app));
                    }};
}

// How an input row fills its input once, when its cell first draws it.
struct InputSample {
  // Kept as a bare pointer and read when a window first draws the cell, so the text must live as
  // long as the row.
  const char* value = "";
  // The selection, in bytes of the value; none leaves the caret at the end.
  std::optional<brix_kit::TextEdit::Range> selection;
  // Chooses the "0" placeholder, the state's number mode and the number_input control together.
  bool number = false;
};

// Each cell is drawn in a window of its own, and an input's state belongs to the window that
// draws it: one state per window.
GalleryRow input_row(std::string name, InputSample sample) {
  using Key = std::pair<uint32_t, uint32_t>;
  // Held by a shared pointer so that copies of the closure use one map. Entries are not removed: a
  // state stays until the last closure holding the map is gone.
  auto inputs = std::make_shared<std::map<Key, brix::Entity<brix_kit::InputState>>>();
  return GalleryRow{std::move(name), 56, true, 40, 16, [inputs, sample](Window& window, App& app, bool disabled) {
                      // Index and version together tell windows apart: the same index with another
                      // version gets a state of its own.
                      Key key{window.id().index, window.id().version};
                      auto found = inputs->find(key);
                      if (found == inputs->end()) {
                        // Only the first draw in a window fills the state. Later draws find the
                        // entity and leave its value and selection as they are.
                        brix::Entity<brix_kit::InputState> state =
                            app.new_entity<brix_kit::InputState>([&](brix::Context<brix_kit::InputState>& cx) {
                              brix_kit::InputState input(window, cx);
                              input.set_placeholder(sample.number ? "0" : "https://example.com/feeds/thumb.json");
                              // The value goes in before the selection, whose byte offsets count
                              // into it.
                              input.set_value(sample.value, window, cx);
                              if (sample.selection) {
                                input.edit_mut().select(sample.selection->start, sample.selection->end);
                              }
                              input.set_number_mode(sample.number, cx);
                              return input;
                            });
                        found = inputs->emplace(key, std::move(state)).first;
                      }
                      brix_kit::TextInput input = sample.number
                                                      ? brix_kit::number_input("gallery-number", found->second)
                                                      : brix_kit::TextInput("gallery-input", found->second);
                      return std::move(input).disabled(disabled).render(window, app);
                    }};
}

using GallerySelect = brix_kit::SelectState<GalleryChoice>;

// How a select row fills its state once, and what is done to it before the picture.
struct SelectSample {
  // An index into the five choices the row fills in; none leaves the select on its placeholder.
  std::optional<size_t> selected;
  bool open = false;
  // Must not be null, since its first character is read to tell whether there is anything to
  // filter by.
  const char* query = "";
  // What fills the cell under the select, so that it stands at the cell's top with its
  // drop-down below it.
  float room_below = 0;
};

// Throws std::out_of_range for a window that has not drawn the row yet, because only the row's
// render closure adds states. The key must be made as it is there.
brix::Entity<GallerySelect> select_for(std::map<std::pair<uint32_t, uint32_t>, brix::Entity<GallerySelect>>& states,
                                       Window& window) {
  return states.at({window.id().index, window.id().version});
}

GalleryRow select_row(std::string name, float height, bool has_states, SelectSample sample) {
  using Key = std::pair<uint32_t, uint32_t>;
  // Shared by the render closure, which adds states, and the prepare step, which looks them up.
  auto states = std::make_shared<std::map<Key, brix::Entity<GallerySelect>>>();
  GalleryRow row{
      std::move(name), height, has_states, 40, 16, [states, sample](Window& window, App& app, bool disabled) {
        Key key{window.id().index, window.id().version};
        if (!states->contains(key)) {
          brix::Entity<GallerySelect> state = app.new_entity<GallerySelect>([&](brix::Context<GallerySelect>& cx) {
            GallerySelect select(window, cx);
            std::vector<GalleryChoice> items;
            // Counts along with the labels, so a choice's value equals its place: "Random" gets 2.
            uint64_t value = 0;
            for (const char* label : {"Least shown first", "Newest to oldest", "Random", "Keep across designers",
                                      "Remember per designer"}) {
              items.push_back({brix::SharedString(label), value++});
            }
            select.set_items(std::move(items), window, cx);
            // Comes after the items are set, as the index refers to them.
            select.set_selected_index(sample.selected, window, cx);
            return select;
          });
          states->emplace(key, std::move(state));
        }
        brix::Div column = brix_kit::v_flex().child(
            brix_kit::Select(states->at(key)).width(brix::Pixels(188)).disabled(disabled).render(window, app));
        brix::Div room = brix::div();
        // Zero for a closed select, which leaves the room empty.
        room.style().size.height = brix::Length::pixels(sample.room_below);
        return AnyElement(std::move(column).child(AnyElement(std::move(room))));
      }};
  if (!sample.open) return row;
  // Opens the state that render made for this window, then fills in the query if the sample has
  // one.
  row.prepare = [states, sample](Window& window, App& app) {
    brix::Entity<GallerySelect> state = select_for(*states, window);
    app.update_entity(state, [&](GallerySelect& select, brix::Context<GallerySelect>& cx) { select.open(window, cx); });
    if (*sample.query == 0) return;
    // Goes from the select to its list to the list's query input, and keeps that entity by value
    // so that the reads are over before it is updated.
    brix::Entity<brix_kit::InputState> query = app.read_entity(app.read_entity(state).list()).query_input();
    // As typed: the list hears the change.
    app.update_entity(query, [&](brix_kit::InputState& input, brix::Context<brix_kit::InputState>& cx) {
      // The new value is in place before the edit is reported, so whoever hears of it finds the
      // query there.
      input.set_value(sample.query, window, cx);
      input.edited(true, cx);
    });
  };
  return row;
}

// A scroll area shorter than its column of lines, so its bar shows.
AnyElement scrolled_lines(Window& window, App& app) {
  brix::Div lines = brix_kit::v_flex();
  for (const char* line : {"Least shown first", "Newest to oldest", "Random", "Keep across designers",
                           "Remember per designer", "Always on wallpaper"}) {
    lines = std::move(lines).child(brix::SharedString(line));
  }
  brix::Div area = brix_kit::ScrollArea("gallery-scroll", AnyElement(std::move(lines))).render(window, app);
  // Set on the element that render returned, so the fixed 200 by 64 applies to the area itself and
  // not to the lines in it.
  brix_kit::set_size(area.style(), brix::Length::pixels(200), brix::Length::pixels(64));
  return AnyElement(std::move(area));
}

}  // namespace

// Repeats the labels select_row fills in, in the same order; a change to one list does not reach
// the other.
std::vector<GalleryChoice> gallery_choices() {
  std::vector<GalleryChoice> items;
  for (const char* label :
       {"Least shown first", "Newest to oldest", "Random", "Keep across designers", "Remember per designer"}) {
    // The size is read before the item is added, so values run from 0: "Least shown first" gets 0,
    // "Remember per designer" 4.
    items.push_back({brix::SharedString(label), items.size()});
  }
  return items;
}

// Every call makes new rows with new state maps, so two results share no input or select state.
std::vector<GalleryRow> gallery_rows() {
  std::vector<GalleryRow> rows;
  rows.push_back(button_row("Primary button", brix_kit::ButtonVariant::Primary, "Save", nullptr));
  rows.push_back(button_row("Secondary button", brix_kit::ButtonVariant::Secondary, "Cancel", nullptr));
  rows.push_back(button_row("Danger button", brix_kit::ButtonVariant::Danger, "Delete", nullptr));
  rows.push_back(
      button_row("Button with icon", brix_kit::ButtonVariant::Secondary, "Refresh now", "icons/refresh-cw.svg"));
  rows.push_back(switch_row("Switch, off", false, nullptr));
  rows.push_back(switch_row("Switch, on", true, nullptr));
  rows.push_back(switch_row("Switch with label", true, "On"));
  rows.push_back(input_row("Text input, empty", {}));
  rows.push_back(input_row("Text input with text", {"Evening skies", std::nullopt, false}));
  // Byte 6 is the "t" of "thumb" and byte 11 the dot after it, so that word is selected.
  rows.push_back(input_row("Text input, selection", {"feeds/thumb.json", brix_kit::TextEdit::Range{6, 11}, false}));
  rows.push_back(input_row("Number input", {"30", std::nullopt, true}));
  rows.push_back(select_row("Select", 56, true, {.selected = 1}));
  rows.push_back(select_row("Select, placeholder", 56, false, {}));
  // The pointer over the third row of the drop-down.
  GalleryRow open = select_row("Select, open", 244, false, {.selected = 1, .open = true, .room_below = 188});
  open.hovered = true;
  // The sum is 147. Its last terms step over two rows of 28 and go 14, half a row, into the third,
  // "Random".
  open.pointer_y = 32 + 4 + 1 + 4 + 32 + 4 + 28 * 2 + 14;
  rows.push_back(std::move(open));
  // Of the five labels, "Least shown first" and "Newest to oldest" contain "st", so this drop-down
  // needs less room than the unfiltered one.
  rows.push_back(
      select_row("Select, filtered", 160, false, {.selected = 1, .open = true, .query = "st", .room_below = 104}));
  rows.push_back(GalleryRow{"Spinner", 56, false, 0, 0, [](Window&, App& app, bool) {
                              return AnyElement(brix_kit::Spinner("gallery-spinner").render(app));
                            }});
  rows.push_back(collapsible_row("Collapsible, open", false));
  rows.push_back(collapsible_row("Collapsible, closed", true));
  rows.push_back(GalleryRow{"Scroll area", 88, true, 196, 10,
                            [](Window& window, App& app, bool) { return scrolled_lines(window, app); }});
  // The pointer over the close button of a bar as wide as the cell.
  rows.push_back(GalleryRow{"Title bar", 58, true, kCellWidth - 24 - 23, 17, [](Window& window, App& app, bool) {
                              brix::Div title = brix::div().child(brix::SharedString("kivora settings"));
                              return AnyElement(
                                  brix_kit::TitleBar().child(AnyElement(std::move(title))).render(window, app));
                            }});
  rows.push_back(GalleryRow{"Icons", 80, false, 0, 0, [](Window&, App& app, bool) { return icon_strip(app); }});
  return rows;
}

}  // namespace kit_gallery
