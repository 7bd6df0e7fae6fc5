/*
 * Draws one row of the news source grid as chips that act like tick boxes. The row function turns
 * each source of its run into a chip and fills up the missing cells, and a chip puts together a
 * picture, a label, a tag and a mark from the source's flags. Nothing is stored here: a click
 * passes the source's id to the shared app state, and a chip looks ticked only when it is built
 * again from a newer snapshot.
 */
#include "src/ui/settings/custom_source_choices.h"

#include <optional>
#include <string>
#include <utility>

#include "framework/app/app.h"
#include "framework/window/window.h"
#include "kit/icon/icon.h"
#include "kit/icon/icon_set.h"
#include "kit/layout/flex.h"
#include "kit/layout/style_ops.h"
#include "kit/theme/rgb.h"
#include "src/app/custom_form.h"
#include "src/app/ui_snapshot.h"
#include "src/core/i18n/translate.h"
#include "src/ui/components/component_style.h"
#include "src/ui/components/image_tile.h"
#include "src/ui/components/text_builders.h"
#include "src/ui/components/tone_chip.h"

namespace kivora::ui::settings {
namespace {

using brix::Pixels;

// Being subscribed wins over being free, so a source that is both shows "Subscribed" alone. One
// that is neither gets no tag, and the caller then adds no child for it.
std::optional<brix::Div> choice_tag(const app::CustomSourceRow& choice, uint8_t language, bool dark) {
  app::TagChip tag;
  float max_width = 0;
  if (choice.subscribed) {
    tag = {components::translated(language, "Subscribed"), {}, brix::SharedString::from_static("neutral")};
    max_width = 78;
  } else if (choice.free) {
    tag = {components::translated(language, "Free · 0 pt"), {}, brix::SharedString::from_static("emerald")};
    max_width = 86;
  } else {
    return std::nullopt;
  }
  return components::styled_block(tag, dark, false, true, false, max_width);
}

// The lock of a locked source, else the check that shows the selection; the check keeps its
// place while hidden, so the label does not move when the chip is ticked.
std::optional<brix::Div> choice_mark(const app::CustomSourceRow& choice, const ThemeColors& colors, brix::App& app) {
  // A subscribed source cannot be ticked and its tag already tells its state, so it needs no
  // check. A locked one keeps its lock even when subscribed.
  if (!choice.locked && choice.subscribed) return std::nullopt;
  brix::Div box = brix_kit::h_flex();
  box.style().size.width = brix::Length::pixels(14);
  box.style().flex_shrink = 0;
  box.style().justify_content = brix::AlignContent::Center;
  const std::string_view icon = choice.locked ? brix_kit::icons::kLock : brix_kit::icons::kCheck;
  brix::Svg mark = brix_kit::Icon(brix::SharedString::from_static(icon))
                       .color(choice.locked ? colors.text_tertiary : colors.accent)
                       .size(Pixels(12))
                       .render(app);
  // Hidden through opacity rather than left out, which is what keeps the 14 px box in the layout.
  // The lock is not dimmed this way.
  if (!choice.locked) box.style().opacity = choice.selected ? 1.0f : 0.0f;
  return std::move(box).child(brix::AnyElement(std::move(mark)));
}

brix::Div choice_chip(const app::CustomSourceRow& choice, bool busy, const std::shared_ptr<app::AppShared>& shared,
                      const ThemeColors& colors, uint8_t language, brix::Window& window, brix::App& app) {
  // Any one of the three turns the chip off: it then gets no handler, no hover and greyed text,
  // but may still be drawn as selected.
  const bool disabled = choice.subscribed || choice.locked || busy;
  brix::SharedString label_text(custom_source_label(choice));
  // A tick box to assistive tools, named by its label.
  brix::A11yProps a11y;
  // Copied here, before the label text is moved into the visible text box further down.
  a11y.label = label_text;
  a11y.toggled = choice.selected ? host::a11y::Toggled::on : host::a11y::Toggled::off;
  // The id comes from the source and not from its position, so a chip keeps its identity when the
  // grid changes its number of columns.
  brix::Div chip = brix_kit::h_flex()
                       .id(brix::ElementId::named_integer("custom-src-choice", static_cast<uint64_t>(choice.id)))
                       .role(host::a11y::Role::check_box)
                       .a11y(std::move(a11y));
  brix::StyleRefinement& style = chip.style();
  components::share_remaining_room(style);
  style.size.height = brix::Length::pixels(36);
  brix_kit::set_padding(style, Pixels(8), Pixels(0));
  brix_kit::set_gap(style, Pixels(6));
  brix_kit::set_radius(style, Pixels(6));
  // Both branches draw a border of 1 px, so ticking a chip changes its colours but not its size.
  if (choice.selected) {
    brix_kit::set_border(style, Pixels(1), colors.accent);
    brix_kit::set_background(style, brix_kit::white((colors.is_dark ? 24 : 242) / 255.0f));
  } else {
    brix_kit::set_border(style, Pixels(1), colors.border);
    brix_kit::set_background(style, colors.card_background);
  }
  if (!disabled) {
    style.mouse_cursor = components::kPointingHand;
    // A selected chip gets no hover style, since that would cover the background that marks it as
    // selected.
    if (!choice.selected) chip = std::move(chip).hover(brix_kit::background_only(colors.card_hover));
    // The id is captured by value because `choice` refers to the caller's row, which need not
    // exist any more when the click comes.
    chip =
        std::move(chip).on_click([shared, id = choice.id](const brix::ClickEvent&, brix::ElementWindow&, brix::App&) {
          if (shared) app::toggle_custom_source(shared, id);
        });
  }

  brix::Div label = components::text_box(std::move(label_text), 12, 16, disabled ? colors.text_tertiary : colors.text);
  // The label takes the room left between picture, tag and mark and stays on one line, so a long
  // title cannot make the 36 px chip taller.
  components::share_remaining_room(label.style());
  components::keep_on_one_line(label.style());
  chip = std::move(chip)
             .child(brix::AnyElement(components::thumb_image(choice.favicon.view(), disabled, colors, window, app)))
             .child(brix::AnyElement(std::move(label)));
  if (std::optional<brix::Div> tag = choice_tag(choice, language, colors.is_dark))
    chip = std::move(chip).child(brix::AnyElement(std::move(*tag)));
  if (std::optional<brix::Div> mark = choice_mark(choice, colors, app))
    chip = std::move(chip).child(brix::AnyElement(std::move(*mark)));
  return chip;
}

}  // namespace

// Adds the daily count when there is one: title "Tech" with "12" gives "Tech (~12)", without it
// just "Tech". The chip uses the result both as its visible text and as its name for assistive
// tools.
std::string custom_source_label(const app::CustomSourceRow& choice) {
  std::string label(choice.title.view());
  if (!choice.news_per_day.view().empty()) label += " (~" + std::string(choice.news_per_day.view()) + ")";
  return label;
}

// `run` should hold at most `columns` sources; a longer one is not cut, it just gets no fillers
// and puts more chips in the row.
brix::Div custom_source_choice_row(std::span<const app::CustomSourceRow> run, const app::UiSnapshot& snapshot,
                                   const std::shared_ptr<app::AppShared>& shared, const ThemeColors& colors,
                                   uint8_t language, size_t columns, brix::Window& window, brix::App& app) {
  brix::Div row = brix_kit::h_flex();
  row.style().size.width = brix::Length::fraction(1);
  brix_kit::set_gap(row.style(), Pixels(6));
  for (const app::CustomSourceRow& choice : run) {
    row.children().push_back(
        brix::AnyElement(choice_chip(choice, snapshot.custom_busy, shared, colors, language, window, app)));
  }
  // Fillers share the room just as chips do. Two sources in three columns get one filler, so each
  // chip stays a third of the row wide, less the gaps, instead of growing to half.
  for (size_t cell = run.size(); cell < columns; ++cell) {
    brix::Div filler;
    components::share_remaining_room(filler.style());
    row.children().push_back(brix::AnyElement(std::move(filler)));
  }
  return row;
}

}  // namespace kivora::ui::settings
