#pragma once

// The service's bundle (thumb.json): its sources, each with the designers who make
// wallpapers for it, each with their channels (thumb_channel.h), and the groups that sources
// are sorted into. Every key may be missing and takes the member's default.
//
// The bundle is read from its root {"language", "_kivora": {"groups", "sources"}}, other
// root keys skipped, and written in a JSON Feed 1.1 envelope without items:
//   {"version":"https://jsonfeed.org/version/1.1","title":"kivora","language":..,"_kivora":{..},"items":[]}
// ("language" only when not empty), which reads back as the same bundle.

#include <optional>
#include <string>
#include <vector>

#include "src/core/feed/thumb_channel.h"
#include "lib/json/declare.h"

namespace kivora {

struct ThumbGroup {
  // The value that a source's "group" holds.
  std::string name;
  std::string title;
  std::optional<std::string> description;

  friend bool operator==(const ThumbGroup&, const ThumbGroup&) = default;
};

struct ThumbDesigner {
  std::string name;
  std::string title;
  // The designer's channels under one source only.
  std::vector<ThumbChannel> channels;

  friend bool operator==(const ThumbDesigner&, const ThumbDesigner&) = default;
};

struct ThumbSource {
  std::string name;
  std::string title;
  std::optional<std::string> description;
  std::optional<std::string> link;
  // Never present and empty: an empty text reads as absent.
  std::optional<std::string> favicon;
  std::optional<double> avg_daily_news;
  // The name of a ThumbGroup; not checked.
  std::optional<std::string> group;
  std::vector<ThumbDesigner> designers;

  friend bool operator==(const ThumbSource&, const ThumbSource&) = default;
};

// The value of "_kivora".
struct ThumbExtensionWire {
  std::vector<ThumbGroup> groups;
  std::vector<ThumbSource> sources;

  friend bool operator==(const ThumbExtensionWire&, const ThumbExtensionWire&) = default;
};

struct ThumbFeedWireIn {
  std::string language;
  // "_kivora"
  ThumbExtensionWire extension;

  std::vector<ThumbGroup>& groups() { return extension.groups; }
  const std::vector<ThumbGroup>& groups() const { return extension.groups; }
  std::vector<ThumbSource>& sources() { return extension.sources; }
  const std::vector<ThumbSource>& sources() const { return extension.sources; }

  friend bool operator==(const ThumbFeedWireIn&, const ThumbFeedWireIn&) = default;
};

const json::RecordDesc& json_record(std::type_identity<ThumbGroup>);
const json::RecordDesc& json_record(std::type_identity<ThumbDesigner>);
const json::RecordDesc& json_record(std::type_identity<ThumbSource>);
const json::RecordDesc& json_record(std::type_identity<ThumbExtensionWire>);

}  // namespace kivora

namespace json {

// Reads the root's two keys; writes the JSON Feed envelope.
template <>
struct Codec<kivora::ThumbFeedWireIn> {
  static base::Result<void> read(TextSource& source, kivora::ThumbFeedWireIn& out);
  static base::Result<void> read(ValueSource& source, kivora::ThumbFeedWireIn& out);
  static void write(Writer& writer, const kivora::ThumbFeedWireIn& value);
};

}  // namespace json
