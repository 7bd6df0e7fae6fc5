// Reading and writing a state.json-like document of about 5 MB: maps of channels with their
// items, the downloaded-files map, shown counts and tags, with texts, numbers and date-times.
// The same document goes through nlohmann-json, parsed into its tree and converted into the
// same records, and written back from the records.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "lib/json/json.h"
#include "lib/json/record.h"

namespace bench {

using json::UtcTime;

// make_state gives each item three of these, with x and y between 0 and 999, so hotspots are the
// most numerous records in the document: 54 channels x 60 items x 3 = 9,720.
struct Hotspot {
  int32_t x = 0;
  int32_t y = 0;
  std::string title;
  std::string description;
};

struct Item {
  std::string id;
  std::string title;
  std::string content_text;
  std::string external_url;
  // Empty stands for both a missing key and a JSON null; the nlohmann mapping reads the two alike
  // and writes null.
  std::optional<UtcTime> date_published;
  std::string image;
  std::string thumb_url;
  std::vector<Hotspot> hotspots;
};

struct Tag {
  std::string name;
  std::string title;
  std::optional<std::string> description;
  std::string color;
};

struct Feed {
  std::optional<std::string> title;
  std::optional<std::string> description;
  std::string language;
  std::string uuid;
  bool is_custom = false;
  std::optional<double> avg_daily_news;
  std::vector<Tag> tags;
  std::vector<Item> items;
};

struct Channel {
  std::string url;
  Feed feed;
};

struct File {
  std::string file;
  UtcTime downloaded_at;
};

// files and etags are keyed by the same image URLs, shown by item ids such as channel-3-item-7.
// The maps are unordered, so nothing may rely on entries being visited in the order make_state
// added them.
struct State {
  std::string thumb_url;
  std::unordered_map<std::string, Channel> channels;
  std::unordered_map<std::string, std::string> etags;
  std::unordered_map<std::string, File> files;
  std::unordered_map<std::string, uint32_t> shown;
  std::optional<std::string> current;
};


// The empty std::type_identity argument only selects the overload for a type. Because Hotspot
// belongs to bench, argument-dependent lookup can find the function from another namespace. The
// static local is built on the first call, and the returned reference stays valid until the
// program ends.
const json::RecordDesc& json_record(std::type_identity<Hotspot>) {
  static const json::RecordDesc desc = json::record<Hotspot>("Hotspot")
                                           .field<&Hotspot::x>("x")
                                           .field<&Hotspot::y>("y")
                                           .field<&Hotspot::title>("title")
                                           .field<&Hotspot::description>("description");
  return desc;
}

// image and thumb_url carry json::null_as_empty, unlike the other strings. The nlohmann mapping
// has no such allowance: get<std::string>() throws on a null, so a document meant for both sides
// needs texts in these two fields.
const json::RecordDesc& json_record(std::type_identity<Item>) {
  static const json::RecordDesc desc = json::record<Item>("Item")
                                           .field<&Item::id>("id")
                                           .field<&Item::title>("title")
                                           .field<&Item::content_text>("content_text")
                                           .field<&Item::external_url>("external_url")
                                           .field<&Item::date_published>("date_published")
                                           .field<&Item::image, json::null_as_empty>("image")
                                           .field<&Item::thumb_url, json::null_as_empty>("thumb_url")
                                           .field<&Item::hotspots>("hotspots");
  return desc;
}

const json::RecordDesc& json_record(std::type_identity<Tag>) {
  static const json::RecordDesc desc = json::record<Tag>("Tag")
                                           .field<&Tag::name>("name")
                                           .field<&Tag::title>("title")
                                           .field<&Tag::description>("description")
                                           .field<&Tag::color>("color");
  return desc;
}

const json::RecordDesc& json_record(std::type_identity<Feed>) {
  static const json::RecordDesc desc = json::record<Feed>("Feed")
                                           .field<&Feed::title>("title")
                                           .field<&Feed::description>("description")
                                           .field<&Feed::language>("language")
                                           .field<&Feed::uuid>("uuid")
                                           .field<&Feed::is_custom>("is_custom")
                                           .field<&Feed::avg_daily_news>("avg_daily_news")
                                           .field<&Feed::tags>("tags")
                                           .field<&Feed::items>("items");
  return desc;
}

// Both fields are marked json::required. The nlohmann counterpart has the same demand through
// at(), which throws when the key is missing.
const json::RecordDesc& json_record(std::type_identity<Channel>) {
  static const json::RecordDesc desc = json::record<Channel>("Channel")
                                           .field<&Channel::url, json::required>("url")
                                           .field<&Channel::feed, json::required>("feed");
  return desc;
}

const json::RecordDesc& json_record(std::type_identity<File>) {
  static const json::RecordDesc desc = json::record<File>("File")
                                           .field<&File::file, json::required>("file")
                                           .field<&File::downloaded_at, json::required>("downloaded_at");
  return desc;
}

const json::RecordDesc& json_record(std::type_identity<State>) {
  static const json::RecordDesc desc = json::record<State>("State")
                                           .field<&State::thumb_url>("thumb_url")
                                           .field<&State::channels>("channels")
                                           .field<&State::etags>("etags")
                                           .field<&State::files>("files")
                                           .field<&State::shown>("shown")
                                           .field<&State::current>("current");
  return desc;
}

// nlohmann-json's side of the same mapping.
template <class T>
void get_optional(const nlohmann::json& j, const char* key, std::optional<T>& out) {
  // find instead of at, because an absent key is a normal case here and at would throw.
  auto found = j.find(key);
  // The end test has to come first: only a found iterator may be dereferenced for the null test.
  if (found == j.end() || found->is_null()) {
    // Clears the target, so a record that is read into a second time keeps no value from before.
    out.reset();
  } else {
    out = found->get<T>();
  }
}

// The key is written even when there is no value: channel 0 has no description and gets
// "description": null. get_optional turns that null back into an empty optional.
template <class T>
void put_optional(nlohmann::json& j, const char* key, const std::optional<T>& value) {
  if (value) {
    j[key] = *value;
  } else {
    j[key] = nullptr;
  }
}

// UtcTime has no from_json of its own here, so date fields pass through this helper. get_ref
// borrows the string inside the tree, sparing a copy before parsing, and throws if the value is
// not a string.
UtcTime time_from(const nlohmann::json& j) { return json::parse_rfc3339(j.get_ref<const std::string&>()).value(); }

// nlohmann finds this overload by argument-dependent lookup when get<Hotspot>() runs, and passes
// it a default-constructed record to fill; the records must therefore stay default-constructible.
// at throws on a missing key, get on a wrong type.
void from_json(const nlohmann::json& j, Hotspot& h) {
  h.x = j.at("x").get<int32_t>();
  h.y = j.at("y").get<int32_t>();
  h.title = j.at("title").get<std::string>();
  h.description = j.at("description").get<std::string>();
}

void to_json(nlohmann::json& j, const Hotspot& h) {
  // A braced list becomes a JSON object only when each element is a pair starting with a string;
  // otherwise nlohmann builds an array.
  j = {{"x", h.x}, {"y", h.y}, {"title", h.title}, {"description", h.description}};
}

void from_json(const nlohmann::json& j, Item& i) {
  i.id = j.at("id").get<std::string>();
  i.title = j.at("title").get<std::string>();
  i.content_text = j.at("content_text").get<std::string>();
  i.external_url = j.at("external_url").get<std::string>();
  auto date = j.find("date_published");
  // Unlike get_optional, this leaves the field untouched when the date is missing or null, so it
  // counts on a fresh Item, which get<Item>() supplies.
  if (date != j.end() && !date->is_null()) i.date_published = time_from(*date);
  i.image = j.at("image").get<std::string>();
  i.thumb_url = j.at("thumb_url").get<std::string>();
  i.hotspots = j.at("hotspots").get<std::vector<Hotspot>>();
}

void to_json(nlohmann::json& j, const Item& i) {
  j = {{"id", i.id}, {"title", i.title}, {"content_text", i.content_text}, {"external_url", i.external_url}};
  // Wrapping the text in nlohmann::json gives both arms of the conditional that type. With a bare
  // std::string on the left, nullptr would be converted towards a string and not to a JSON null.
  j["date_published"] = i.date_published ? nlohmann::json(json::format_rfc3339(*i.date_published)) : nullptr;
  j["image"] = i.image;
  j["thumb_url"] = i.thumb_url;
  j["hotspots"] = i.hotspots;
}

void from_json(const nlohmann::json& j, Tag& t) {
  t.name = j.at("name").get<std::string>();
  t.title = j.at("title").get<std::string>();
  get_optional(j, "description", t.description);
  t.color = j.at("color").get<std::string>();
}

void to_json(nlohmann::json& j, const Tag& t) {
  j = {{"name", t.name}, {"title", t.title}};
  put_optional(j, "description", t.description);
  j["color"] = t.color;
}

void from_json(const nlohmann::json& j, Feed& f) {
  get_optional(j, "title", f.title);
  get_optional(j, "description", f.description);
  f.language = j.at("language").get<std::string>();
  f.uuid = j.at("uuid").get<std::string>();
  f.is_custom = j.at("is_custom").get<bool>();
  get_optional(j, "avg_daily_news", f.avg_daily_news);
  f.tags = j.at("tags").get<std::vector<Tag>>();
  f.items = j.at("items").get<std::vector<Item>>();
}

void to_json(nlohmann::json& j, const Feed& f) {
  // Indexing by a string key works only on an object or a null and throws on other kinds, so j is
  // made an empty object before the fields are put in.
  j = nlohmann::json::object();
  put_optional(j, "title", f.title);
  put_optional(j, "description", f.description);
  j["language"] = f.language;
  j["uuid"] = f.uuid;
  j["is_custom"] = f.is_custom;
  put_optional(j, "avg_daily_news", f.avg_daily_news);
  j["tags"] = f.tags;
  // Converts the whole vector through the Item overload, which in turn converts each item's
  // hotspots.
  j["items"] = f.items;
}

void from_json(const nlohmann::json& j, Channel& c) {
  c.url = j.at("url").get<std::string>();
  c.feed = j.at("feed").get<Feed>();
}

void to_json(nlohmann::json& j, const Channel& c) { j = {{"url", c.url}, {"feed", c.feed}}; }

void from_json(const nlohmann::json& j, File& f) {
  f.file = j.at("file").get<std::string>();
  f.downloaded_at = time_from(j.at("downloaded_at"));
}

void to_json(nlohmann::json& j, const File& f) {
  j = {{"file", f.file}, {"downloaded_at", json::format_rfc3339(f.downloaded_at)}};
}

void from_json(const nlohmann::json& j, State& s) {
  s.thumb_url = j.at("thumb_url").get<std::string>();
  // A JSON object with string keys converts straight to the map; each value goes through the
  // Channel overload and from there down to feeds, items and hotspots.
  s.channels = j.at("channels").get<std::unordered_map<std::string, Channel>>();
  s.etags = j.at("etags").get<std::unordered_map<std::string, std::string>>();
  s.files = j.at("files").get<std::unordered_map<std::string, File>>();
  s.shown = j.at("shown").get<std::unordered_map<std::string, uint32_t>>();
  get_optional(j, "current", s.current);
}

void to_json(nlohmann::json& j, const State& s) {
  j = {{"thumb_url", s.thumb_url}, {"channels", s.channels}, {"etags", s.etags},
       {"files", s.files},         {"shown", s.shown}};
  put_optional(j, "current", s.current);
}

// A state of about 5 MB, the same every run.
State make_state() {
  State state;
  state.thumb_url = "https://kivora.example/feeds/thumb.json";
  state.current = "channel-3-item-7";
  // A fixed seed makes the numbers repeat from run to run. Each call of next advances it, so
  // adding or removing a call changes the values drawn after it.
  uint64_t seed = 12345;
  auto next = [&seed] {
    // The unsigned 64-bit product wraps around by definition, which this generator relies on.
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    // Keeps the upper 31 of 64 bits, as the low bits of such a generator are the least random.
    // Results stay below 2147483648.
    return static_cast<uint32_t>(seed >> 33);
  };
  const int64_t base_time = 1714552200;
  // 54 channels of 60 items make 3,240 items, and with the 16,000 files below they set the
  // document's size. Changing either count changes what the timings measure.
  for (int c = 0; c < 54; ++c) {
    Channel channel;
    channel.url = fmt::format("https://kivora.example/feeds/channel-{}.json", c);
    Feed& feed = channel.feed;
    feed.title = fmt::format("Channel number {} – news and pictures", c);
    // Odd channels get a description whose quotes and tab must be escaped in JSON; even ones leave
    // it empty, so both cases of an optional text occur.
    if (c % 2) feed.description = "A channel of wallpapers with the day's news, \"quoted\" and\ttabbed.";
    feed.language = c % 3 ? "en" : "zh-CN";
    // The width in {:04x} pads but does not cut, so the masks keep each group to its length: &
    // 0xFFF leaves three digits after the literal 4 or 8.
    feed.uuid = fmt::format("{:08x}-{:04x}-4{:03x}-8{:03x}-{:012x}", next(), next() & 0xFFFF, next() & 0xFFF,
                            next() & 0xFFF, next());
    feed.is_custom = c % 5 == 0;
    feed.avg_daily_news = 12.5 + c * 0.37;
    for (int t = 0; t < 4; ++t) {
      feed.tags.push_back(Tag{fmt::format("tag{}", t), fmt::format("Tag {}", t), std::nullopt, "#3366ff"});
    }
    for (int i = 0; i < 60; ++i) {
      Item item;
      item.id = fmt::format("channel-{}-item-{}", c, i);
      item.title = fmt::format("Headline {} of channel {}: 市场 rises as rain returns to the valley", i, c);
      item.content_text = fmt::format(
          "Paragraph {} of the story. The council met on Tuesday and agreed, after a long debate, that the "
          "bridge would reopen in spring; residents said they were \"relieved\". Figures: {} visitors, {}% up. "
          "Weitere Einzelheiten folgen später — 詳細は後ほど.",
          i, next() % 100000, next() % 100);
      item.external_url = fmt::format("https://news.example.org/{}/{}/article.html", c, next());
      // The second number is a multiple of 1,000,000 up to 999,000,000, which fits in 32 unsigned
      // bits.
      item.date_published = UtcTime{base_time - static_cast<int64_t>(next() % 86400), (next() % 1000) * 1000000u};
      item.image = fmt::format("/images/{}/{}.jpg", c, next());
      item.thumb_url = fmt::format("/images/{}/{}_thumb.jpg", c, next());
      for (int h = 0; h < 3; ++h) {
        item.hotspots.push_back(Hotspot{static_cast<int32_t>(next() % 1000), static_cast<int32_t>(next() % 1000),
                                        "Spot", "A place of the picture worth a card."});
      }
      feed.items.push_back(std::move(item));
    }
    // The channel number in the key keeps it unique, so emplace drops none: c = 9 gives
    // source:2:channel-9.
    state.channels.emplace(fmt::format("source:{}:channel-{}", c % 7, c), std::move(channel));
  }
  for (int f = 0; f < 16000; ++f) {
    std::string url = fmt::format("https://kivora.example/images/{}/{}.jpg", f % 40, next());
    // next() is widened to 64 bits before the shift, since shifting a 32-bit value by 32 is
    // undefined. url is copied as the key, not moved, because the etags line below still needs it.
    state.files.emplace(url, File{fmt::format("20240501/{:016x}.jpg", uint64_t{next()} << 32 | next()),
                                  UtcTime{base_time + f, next() % 1000000000u}});
    // The pair f % 40 and f % 60 repeats every 120 files, so shown ends up with 120 entries.
    // emplace keeps the first count for a key: f = 120 leaves the one from f = 0.
    state.shown.emplace(fmt::format("channel-{}-item-{}", f % 40, f % 60), next() % 20);
    // Every hundredth file gets an etag, 160 in all, and its value includes the quotation marks,
    // which JSON has to escape.
    if (f % 100 == 0) state.etags.emplace(url, fmt::format("\"{:x}\"", next()));
  }
  return state;
}

// Built on the first call and then shared, so both libraries are given the same bytes. The text
// comes from json_write_compact, which means nlohmann parses what the other library wrote.
const std::string& document() {
  static const std::string text = json::json_write_compact(make_state());
  return text;
}

// Call it after the timing loop, when state.iterations() is final. The rate is based on the
// document's size, also for the writing benchmarks, whatever length they produce. MB means
// 1,000,000 bytes: 100 iterations over 5 MB count as 500 MB.
void set_bytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(document().size()));
  state.counters["MB"] = static_cast<double>(document().size()) / 1e6;
}

void BM_KivoraRead(benchmark::State& state) {
  for (auto _ : state) {
    // The result lives inside the loop body, so destroying the records is timed along with reading
    // them.
    auto read = json::json_read_document<State>(document());
    if (!read.ok()) state.SkipWithError(read.error().to_string().c_str());
    benchmark::DoNotOptimize(read);
  }
  set_bytes(state);
}

void BM_KivoraWrite(benchmark::State& state) {
  // The records are read once before the loop, which leaves only the writing in the measurement.
  // BM_NlohmannWrite prepares its records in the same way.
  State records = json::json_read_document<State>(document()).take();
  for (auto _ : state) {
    std::string written = json::json_write_compact(records);
    benchmark::DoNotOptimize(written);
  }
  set_bytes(state);
}

// Stops at the library's generic value and fills no State, which makes it the counterpart of
// BM_NlohmannParse.
void BM_KivoraParseValue(benchmark::State& state) {
  for (auto _ : state) {
    auto tree = json::json_parse_value(document());
    benchmark::DoNotOptimize(tree);
  }
  set_bytes(state);
}

void BM_NlohmannParse(benchmark::State& state) {
  for (auto _ : state) {
    nlohmann::json tree = nlohmann::json::parse(document());
    benchmark::DoNotOptimize(tree);
  }
  set_bytes(state);
}

void BM_NlohmannRead(benchmark::State& state) {
  for (auto _ : state) {
    // Two steps in one measurement: parse builds the full tree, then get<State>() copies it into
    // records through the from_json overloads. BM_NlohmannParse times the first step alone.
    State records = nlohmann::json::parse(document()).get<State>();
    benchmark::DoNotOptimize(records);
  }
  set_bytes(state);
}

// The tree is ready before the loop, so only turning it into text is timed. The gap to
// BM_NlohmannWrite is roughly the cost of building a tree from the records.
void BM_NlohmannDump(benchmark::State& state) {
  nlohmann::json tree = nlohmann::json::parse(document());
  for (auto _ : state) {
    std::string written = tree.dump();
    benchmark::DoNotOptimize(written);
  }
  set_bytes(state);
}

void BM_NlohmannWrite(benchmark::State& state) {
  State records = json::json_read_document<State>(document()).take();
  for (auto _ : state) {
    // The parentheses matter: with braces, nlohmann may take the record as the single element of
    // an array. dump() without an indent writes compact text, like json_write_compact.
    std::string written = nlohmann::json(records).dump();
    benchmark::DoNotOptimize(written);
  }
  set_bytes(state);
}

// Benchmarks run in the order they are registered, so each pair of counterparts appears side by
// side in the results.
BENCHMARK(BM_KivoraRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KivoraParseValue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KivoraWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannDump)->Unit(benchmark::kMillisecond);

}  // namespace bench

// Expands to main, which must be in the global namespace, hence its place after bench is closed.
BENCHMARK_MAIN();
