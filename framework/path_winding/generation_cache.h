#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace brix {

// A cache of two generations: entries go into the current one until it holds 2048 entries or
// 8 MiB of cost, then the previous generation is dropped whole and the current one takes its
// place. A hit in the previous generation moves the entry back into the current one, so what
// is still used survives and nothing is evicted one by one.
template <class Key, class Value, class Hash>
class GenerationCache {
 public:
  static constexpr size_t kMaxEntries = 2048;
  static constexpr uint64_t kMaxBytes = 8 * 1024 * 1024;

  std::optional<Value> get(const Key& key) {
    if (auto found = current_.find(key); found != current_.end()) return found->second.value;
    auto node = previous_.extract(key);
    if (node.empty()) return std::nullopt;
    Value value = node.mapped().value;
    insert(std::move(node.key()), std::move(node.mapped().value), node.mapped().cost);
    return value;
  }

  void insert(Key key, Value value, uint64_t cost) {
    if (current_.size() >= kMaxEntries || bytes_ + cost > kMaxBytes) {
      previous_ = std::move(current_);
      current_.clear();
      bytes_ = 0;
    }
    bytes_ += cost;
    current_.insert_or_assign(std::move(key), Entry{std::move(value), cost});
  }

  size_t current_size() const { return current_.size(); }
  size_t previous_size() const { return previous_.size(); }
  uint64_t bytes() const { return bytes_; }

 private:
  struct Entry {
    Value value;
    uint64_t cost;
  };
  std::unordered_map<Key, Entry, Hash> current_;
  std::unordered_map<Key, Entry, Hash> previous_;
  uint64_t bytes_ = 0;
};

// Fx hash of a list of 32-bit words, for keys made of a path's numbers.
struct WordsHash {
  size_t operator()(const std::vector<uint32_t>& words) const;
};

}  // namespace brix
