#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"
#include "framework/support/shared_string.h"

namespace brix {

// Where keyboard focus is, as one element describes it: identifiers and key=value pairs
// ("Input mode=insert"). Keys are unique; the first occurrence wins.
class KeyContext {
 public:
  struct Entry {
    SharedString key;
    OptionalSharedString value;
  };

  // Identifiers and key=value pairs separated by white space. Never fails: a character that
  // fits nowhere is skipped.
  static KeyContext parse(std::string_view source);

  // Adds the identifier, unless the key is there already.
  void add(SharedString key);
  // Adds the pair, unless the key is there already.
  void set(SharedString key, SharedString value);
  bool contains(std::string_view key) const;
  // The entry of the key, or null.
  const Entry* find(std::string_view key) const;
  const std::vector<Entry>& entries() const { return entries_; }
  bool empty() const { return entries_.empty(); }

 private:
  void insert(Entry entry);
  std::vector<Entry> entries_;
};

// A condition on the stack of key contexts along the focus path, root first: "Input",
// "mode == insert", "Dialog > Input", "!Input", "a && b", "a || b".
class ContextPredicate {
 public:
  using Child = std::unique_ptr<ContextPredicate>;
  struct Identifier {
    SharedString name;
  };
  struct Equal {
    SharedString key;
    SharedString value;
  };
  struct NotEqual {
    SharedString key;
    SharedString value;
  };
  struct Descendant {
    Child parent;
    Child child;
  };
  struct Not {
    Child operand;
  };
  struct And {
    Child left;
    Child right;
  };
  struct Or {
    Child left;
    Child right;
  };
  using Node = std::variant<Identifier, Equal, NotEqual, Descendant, Not, And, Or>;

  explicit ContextPredicate(Node node) : node_(std::move(node)) {}

  // Parses predicate text; an error carries one of the parser's messages.
  static base::Result<ContextPredicate> parse(std::string_view source);

  // Whether the predicate holds where only the stack's `depth` outermost contexts count; the
  // innermost of them is at depth - 1. Depth 0 holds nothing.
  bool eval(std::span<const KeyContext> stack, size_t depth) const;
  // The deepest depth, from the stack's length down to 1, at which the predicate holds.
  std::optional<size_t> depth_of(std::span<const KeyContext> stack) const;
  // Whether `other` can only hold where this holds, judged by the predicates' shapes.
  bool subsumes(const ContextPredicate& other) const;

  const Node& node() const { return node_; }
  friend bool operator==(const ContextPredicate& a, const ContextPredicate& b);

 private:
  Node node_;
};

}  // namespace brix
