#pragma once

#include <concepts>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "base/fx_hash.h"
#include "framework/support/any_box.h"
#include "framework/support/type_id.h"

namespace brix {

class App;

// A kind of asset the App loads once per source: its source type, how a source is hashed
// (equal sources hash equally), and the load it starts, a handle that the asset cache
// fills (a task and the shared cell the task completes).
template <class A>
concept Asset = std::equality_comparable<typename A::Source> && requires(const typename A::Source& source, App& app) {
  { A::hash_source(source) } -> std::same_as<uint64_t>;
  { A::spawn_load(source, app) } -> std::same_as<typename A::Load>;
};

namespace detail {
[[noreturn]] void asset_entry_of_another_type();
}

// One load per asset type and source for the App's whole life. Entries are bucketed by
// the source's hash, and a hit also compares the source itself, since the hash is not
// collision-resistant and sources come from outside (feed image addresses): two sources
// never share a load because their hashes collide.
class AssetMap {
 public:
  template <Asset A>
  typename A::Load* find(const typename A::Source& source, uint64_t source_hash) {
    auto bucket = buckets_.find(Key{TypeId::of<A>(), source_hash});
    if (bucket == buckets_.end()) return nullptr;
    for (Entry& entry : bucket->second) {
      const auto* stored = entry.source.get<typename A::Source>();
      if (stored != nullptr && *stored == source) return load_of<A>(entry);
    }
    return nullptr;
  }

  template <Asset A>
  typename A::Load& insert(typename A::Source source, uint64_t source_hash, typename A::Load load) {
    std::vector<Entry>& bucket = buckets_[Key{TypeId::of<A>(), source_hash}];
    bucket.push_back(
        Entry{AnyBox::make<typename A::Source>(std::move(source)), AnyBox::make<typename A::Load>(std::move(load))});
    return *load_of<A>(bucket.back());
  }

 private:
  struct Key {
    TypeId asset_type;
    uint64_t source_hash;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct KeyHash {
    size_t operator()(const Key& key) const {
      base::FxHasher hasher;
      hasher.add_word(key.asset_type.hash_value());
      hasher.add_word(key.source_hash);
      return hasher.finish();
    }
  };
  struct Entry {
    AnyBox source;
    AnyBox load;
  };

  template <Asset A>
  static typename A::Load* load_of(Entry& entry) {
    auto* load = entry.load.get<typename A::Load>();
    if (load == nullptr) detail::asset_entry_of_another_type();
    return load;
  }

  std::unordered_map<Key, std::vector<Entry>, KeyHash> buckets_;
};

}  // namespace brix
