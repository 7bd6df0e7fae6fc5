#include "src/core/config/bundle_channels.h"

#include <algorithm>

namespace kivora::app {
namespace {

bool contains(const std::vector<std::string>& list, const std::string& text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

}  // namespace

std::vector<DesignerChannels> designers_with_16x9_channels(const ThumbFeedWireIn& bundle) {
  std::vector<DesignerChannels> designers;
  for (const ThumbSource& source : bundle.sources()) {
    for (const ThumbDesigner& designer : source.designers) {
      for (const ThumbChannel& channel : designer.channels) {
        if (!contains(channel.aspect_ratios, "16:9")) continue;
        auto entry = std::find_if(designers.begin(), designers.end(),
                                  [&](const DesignerChannels& known) { return known.name == designer.name; });
        if (entry == designers.end()) entry = designers.insert(entry, {designer.name, designer.title, {}});
        entry->pairs.push_back({&source, &channel});
      }
    }
  }
  return designers;
}

const DesignerChannels* find_designer(const std::vector<DesignerChannels>& designers, const std::string& name) {
  auto found = std::find_if(designers.begin(), designers.end(),
                            [&](const DesignerChannels& designer) { return designer.name == name; });
  return found == designers.end() ? nullptr : &*found;
}

bool channel_available(const ThumbChannel& channel, const std::vector<std::string>& tiers) {
  return !channel.min_tier || contains(tiers, *channel.min_tier);
}

const ThumbChannel* find_channel(const ThumbFeedWireIn& bundle, const std::string& uuid) {
  for (const ThumbSource& source : bundle.sources()) {
    for (const ThumbDesigner& designer : source.designers) {
      for (const ThumbChannel& channel : designer.channels) {
        if (channel.uuid == uuid) return &channel;
      }
    }
  }
  return nullptr;
}

}  // namespace kivora::app

namespace kivora::sync {

std::vector<std::string> sources_for_channels(const std::vector<std::string>& uuids,
                                              const std::vector<ThumbSource>& sources) {
  std::vector<std::string> names;
  for (const ThumbSource& source : sources) {
    bool carries = std::any_of(source.designers.begin(), source.designers.end(), [&](const ThumbDesigner& designer) {
      return std::any_of(designer.channels.begin(), designer.channels.end(), [&](const ThumbChannel& channel) {
        return std::find(uuids.begin(), uuids.end(), channel.uuid) != uuids.end();
      });
    });
    if (carries && std::find(names.begin(), names.end(), source.name) == names.end()) names.push_back(source.name);
  }
  return names;
}

}  // namespace kivora::sync
