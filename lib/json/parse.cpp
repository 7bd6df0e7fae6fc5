/*
 * Turns JSON text into a value tree. The entry point wraps the bytes in a source, lets a recursive
 * descent pull one value from it, and then asks the source to finish. Nested arrays and objects
 * call the same function on the same source, so each call must consume exactly its own value. The
 * first failure ends the whole parse.
 */
#include <unordered_map>

#include "lib/json/json.h"

namespace json {
namespace {

// Objects up to this size find a repeated key by looking through their members; larger ones
// keep an index, so that a document with a huge object stays linear.
constexpr size_t kLinearLookupLimit = 16;

class ObjectBuilder {
 public:
  void set(std::string key, JsonValue value) {
    if (object_.size() < kLinearLookupLimit) {
      object_.insert_or_assign(std::move(key), std::move(value));
      return;
    }
    if (index_.empty()) {
      // Runs once, when the seventeenth set finds 16 members already stored; from then on the
      // index is never empty.
      for (size_t i = 0; i < object_.size(); ++i) index_.emplace(object_[i].key, i);
    }
    // Copies the key, which append still needs; the size before the append is the new member's
    // position.
    auto [place, inserted] = index_.try_emplace(key, object_.size());
    if (inserted) {
      object_.append(std::move(key), std::move(value));
    } else {
      // A repeated key keeps its first position and takes the last value.
      object_[place->second].value = std::move(value);
    }
  }

  JsonObject take() && { return std::move(object_); }

 private:
  JsonObject object_;
  std::unordered_map<std::string, size_t> index_;
};

base::Result<JsonValue> parse(TextSource& source) {
  switch (TRY(source.peek())) {
    case Kind::null:
      TRY(source.take_null());
      return JsonValue();
    case Kind::boolean: return JsonValue(TRY(source.take_bool()));
    case Kind::number: return JsonValue(TRY(source.take_number()));
    case Kind::string: {
      std::string text;
      TRY(source.take_string(text));
      return JsonValue(std::move(text));
    }
    case Kind::array: {
      TRY(source.begin_array());
      JsonArray array;
      while (TRY(source.next_element())) array.push_back(TRY(parse(source)));
      return JsonValue(std::move(array));
    }
    case Kind::object: {
      TRY(source.begin_object());
      ObjectBuilder object;
      std::string_view key;
      while (TRY(source.next_key(key))) {
        // Copied before the nested parse moves the source on, as the key is just a view.
        std::string owned_key(key);
        JsonValue value = TRY(parse(source));
        object.set(std::move(owned_key), std::move(value));
      }
      return JsonValue(std::move(object).take());
    }
  }
  return JsonValue();
}

}  // namespace

base::Result<JsonValue> json_parse_value(std::string_view bytes) {
  TextSource source(bytes);
  JsonValue value = TRY(parse(source));
  TRY(source.finish());
  return value;
}

}  // namespace json
