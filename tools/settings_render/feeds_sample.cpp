/*
 * Puts fixed, invented feed data into a settings snapshot. One helper turns plain strings into
 * bundle channels, and the entry point builds the bundle and two single feeds and assigns them,
 * replacing any lists the snapshot held. Nothing is fetched: the addresses are just text for the
 * page to show.
 */
#include "tools/settings_render/feeds_sample.h"

#include <string>

#include "src/app/ui_snapshot.h"

namespace settings_render {
namespace {

using kivora::app::Text;

// Six neighbouring parameters are plain strings, so two swapped arguments still compile; the order
// is key, designer, designer title, label, rate, aspect. An empty rate or aspect stays an empty
// text, as for "Ink".
kivora::app::BundleChannelEntry sample_channel(const char* key, const char* designer, const char* designer_title,
                                               const char* label, const char* per_day, const char* aspect,
                                               kivora::app::TagChip tag, bool selected) {
  kivora::app::BundleChannelEntry channel;
  channel.channel = Text(key);
  channel.designer = Text(designer);
  channel.designer_title = Text(designer_title);
  channel.label = Text(label);
  channel.news_per_day = Text(per_day);
  channel.aspect = Text(aspect);
  channel.tag = std::move(tag);
  channel.selected = selected;
  return channel;
}

}  // namespace

void add_feeds_sample(kivora::app::UiSnapshot& snapshot) {
  kivora::app::FeedBundleCard bundle;
  bundle.id = Text("studio-bundle");
  bundle.title = Text("Studio Aurora");
  bundle.url = Text("https://feeds.aurora.example/thumb.json");
  bundle.host = Text("feeds.aurora.example");
  bundle.description = Text("Daily art from two painters");
  // These ids are the ones the channels below name as their designer; renaming one means renaming
  // it in both places.
  bundle.designers = {{Text("mira"), Text("Mira")}, {Text("ken"), Text("Ken")}};
  const kivora::app::TagChip nature{Text("Nature"), {}, Text("emerald")};
  const kivora::app::TagChip city{Text("City"), {}, Text("violet")};
  bundle.channels = {
      sample_channel("m-sky", "mira", "Mira", "Sky studies", "4.2", "16:9", nature, true),
      sample_channel("m-sea", "mira", "Mira", "Sea light", "2.0", "9:16", nature, true),
      sample_channel("m-ink", "mira", "Mira", "Ink", "", "", {}, false),
      sample_channel("k-night", "ken", "Ken", "Night streets", "6.5", "16:9", city, true),
      sample_channel("k-rail", "ken", "Ken", "Railways", "1.1", "21:9", city, false),
  };
  bundle.channel_count = static_cast<uint32_t>(bundle.channels.size());
  // Written by hand, unlike the count above: it has to equal the channels passed true, here m-sky,
  // m-sea and k-night.
  bundle.selected_count = 3;
  bundle.enabled = true;
  snapshot.feed_bundles = {bundle};

  kivora::app::FeedChannelRow rss;
  rss.id = Text("wire");
  rss.title = Text("Photo Wire");
  rss.url = Text("https://wire.example/rss.xml");
  rss.subtitle = Text("wire.example \u00b7 Pictures of the day");
  rss.item_count = 48;
  rss.is_rss = true;
  rss.enabled = true;
  rss.tags[0] = kivora::app::TagChip{Text("News"), {}, Text("amber")};
  kivora::app::FeedChannelRow json;
  json.id = Text("orbit");
  json.title = Text("Orbit");
  json.url = Text("https://orbit.example/feed.json");
  json.subtitle = Text("orbit.example");
  json.detail = Text("16:9 \u00b7 4K");
  json.item_count = 12;
  json.enabled = false;
  snapshot.feed_channels = {rss, json};
  // The title and the 5 repeat the bundle above as plain text, so they change together with it.
  snapshot.import_notice = Text("Imported bundle: Studio Aurora (5 channels)");
}

}  // namespace settings_render
