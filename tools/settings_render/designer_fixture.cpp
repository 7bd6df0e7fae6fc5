/*
 * Fills a snapshot with fixed designers, previews and sources, so that a designer's page can be
 * drawn from known data. The previews lie in one shared list and each card picks its run by a
 * start and a count, so the order of the list and the cards' numbers must change together.
 */
#include "tools/settings_render/designer_fixture.h"

#include <string>
#include <utility>

namespace settings_render {
namespace {

using kivora::app::Text;

Text text(std::string_view value) { return Text(std::string(value)); }

kivora::app::DesignerCard card(std::string_view name, std::string_view title, uint32_t first, uint32_t count) {
  kivora::app::DesignerCard made;
  made.name = text(name);
  made.title = text(title);
  made.preview_start = first;
  made.preview_count = count;
  made.channel_count = 4;
  made.tags[0] = {text("Landscape"), Text(), text("emerald")};
  made.tags[1] = {text("Calm"), Text(), text("sky")};
  return made;
}

}  // namespace

void fill_designer_fixture(kivora::app::UiSnapshot& snapshot) {
  const std::string folder = SETTINGS_RENDER_PREVIEWS;
  for (const char* title : {"Dusk over the ridge", "Morning in the valley", "A long violet evening after rain"})
    snapshot.designer_previews.push_back({Text(), text(title)});
  // File numbers start at one: index 0 gets aurora_1.png. The list must be empty on entry, since
  // earlier entries would shift these numbers and the cards' runs.
  for (size_t i = 0; i < snapshot.designer_previews.size(); ++i)
    snapshot.designer_previews[i].image = text(folder + "/aurora_" + std::to_string(i + 1) + ".png");

  snapshot.designers.push_back(card(kOpenDesigner, "Aurora Studio", 0, 3));
  // One wallpaper: a footer without dots.
  kivora::app::DesignerCard current = card("harbor", "Harbor Lines", 1, 1);
  current.subscribed_count = 2;
  current.is_current = true;
  snapshot.designers.push_back(std::move(current));
  // Start 3 with count 0 is an empty run just past the three previews.
  kivora::app::DesignerCard members = card("atelier", "Atelier Nine", 3, 0);
  members.tier_label = text("Pro");
  members.locked = true;
  snapshot.designers.push_back(std::move(members));
  snapshot.has_designers = true;
  // Has to match the name of the card marked is_current above.
  snapshot.current_designer = text("harbor");

  for (const char* source : {"Daily Science", "Coast Weather", "Night Sky Notes", "City Arts"}) {
    kivora::app::SourceRow row;
    row.designer = text(kOpenDesigner);
    row.source_title = text(source);
    row.channel = text(source);
    snapshot.designer_sources.push_back(std::move(row));
  }
}

}  // namespace settings_render
