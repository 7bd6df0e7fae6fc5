// Feeds arbitrary bytes to the document reader, the value tree and the date-time reader, and
// checks that what reads also writes and reads back the same.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lib/json/json.h"
#include "lib/json/record.h"

namespace json {
namespace {

enum class Tone : uint8_t { calm, loud, quiet };

const EnumDesc& json_enum(std::type_identity<Tone>) {
  static const EnumDesc desc =
      enumeration<Tone>("Tone", {{Tone::calm, "calm"}, {Tone::loud, "loud"}, {Tone::quiet, "quiet"}});
  return desc;
}

struct Leaf {
  std::string name;
  std::optional<std::string> note;
  int32_t x = 0;
  std::vector<std::string> tags;
  friend bool operator==(const Leaf&, const Leaf&) = default;
};

const RecordDesc& json_record(std::type_identity<Leaf>) {
  // An empty note reads as absent and is then left out when written, so {"note":""} still reads
  // back as an equal Leaf.
  static const RecordDesc desc = record<Leaf>("Leaf")
                                     .field<&Leaf::name, required>("name")
                                     .field<&Leaf::note, empty_as_absent | omit_if_absent>("note")
                                     .field<&Leaf::x>("x")
                                     .field<&Leaf::tags, omit_if_empty>("tags");
  return desc;
}

struct Root {
  std::string title;
  std::string image;
  uint32_t count = 0;
  uint64_t total = 0;
  uint64_t files = 0;
  int64_t delta = 0;
  // JSON has no spelling for NaN, so the defaulted comparison cannot fail on a ratio that was read
  // from text.
  double ratio = 0;
  bool on = false;
  std::optional<UtcTime> at;
  std::vector<Leaf> leaves;
  std::optional<Leaf> extra;
  // Two unordered maps compare equal whatever their iteration order, so the order in which the
  // keys are written does not affect the check.
  std::unordered_map<std::string, uint32_t> shown;
  Tone tone = Tone::calm;
  std::optional<std::array<int32_t, 2>> position;
  friend bool operator==(const Root&, const Root&) = default;
};

const RecordDesc& json_record(std::type_identity<Root>) {
  static const RecordDesc desc = record<Root>("Root")
                                     .field<&Root::title>("title")
                                     .field<&Root::image, null_as_empty>("image")
                                     .field<&Root::count>("count")
                                     .field<&Root::total>("total")
                                     .field<&Root::files, usize>("files")
                                     .field<&Root::delta>("delta")
                                     .field<&Root::ratio>("ratio")
                                     .field<&Root::on>("on")
                                     .field<&Root::at>("at")
                                     .field<&Root::leaves>("leaves")
                                     .field<&Root::extra>("extra")
                                     .field<&Root::shown>("shown")
                                     .field<&Root::tone>("tone")
                                     .field<&Root::position>("position");
  return desc;
}

void check(bool holds) {
  // The trap stops the process at once, and unlike assert it stays in builds that define NDEBUG.
  if (!holds) __builtin_trap();
}

void check_record(std::string_view text) {
  auto tree = json_parse_value(text);
  auto record = json_read_document<Root>(text);
  // Input that does not read as a Root ends here without a finding. The check runs in one
  // direction only: {"count":1,"count":2} fails as text for its duplicate field, while the tree
  // keeps the last value and can be read.
  if (!record.ok()) return;
  // A document that reads as text reads the same through the tree.
  check(tree.ok());
  // Uses up the tree, which is not needed after this.
  auto from_tree = json_read_value<Root>(std::move(tree).take());
  check(from_tree.ok() && *from_tree == *record);
  // Both layouts go back through the text reader and must give an equal record. The written text
  // is not compared with the input, since skipped keys, spacing and number spellings may differ.
  for (std::string written : {json_write_compact(*record), json_write_pretty(*record)}) {
    auto again = json_read_document<Root>(written);
    check(again.ok() && *again == *record);
  }
}

void check_date_time(std::string_view text) {
  auto time = parse_rfc3339(text);
  if (!time.ok()) return;
  // The times are compared and not the texts, so a different spelling of the same time passes.
  auto again = parse_rfc3339(format_rfc3339(*time));
  check(again.ok() && *again == *time);
}

}  // namespace
}  // namespace json

// libFuzzer calls this once for each input. The bytes have no terminating zero, so the view
// carries their length, and it is used only during the call.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  json::check_record(text);
  json::check_date_time(text);
  return 0;
}
