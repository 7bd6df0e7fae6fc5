#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/borrow_cell.h"
#include "base/fx_hash.h"
#include "framework/keymap/action.h"
#include "framework/keymap/context.h"
#include "framework/keymap/keystroke.h"

namespace brix {

// A keystroke sequence bound to an action where a context predicate holds.
struct KeyBinding {
  // Bounds the reach of a vesk::NoAction binding; absent counts as 0.
  std::optional<uint32_t> level;
  std::unique_ptr<Action> action;
  std::vector<BindingKeystroke> keystrokes;
  // Shared: a clone of the binding shares the tree.
  std::shared_ptr<const ContextPredicate> predicate;

  // A binding from the program's own fixed texts; text that does not parse is a broken
  // contract and ends the program.
  static KeyBinding make(std::string_view keystrokes, std::unique_ptr<Action> action,
                         std::optional<std::string_view> predicate = std::nullopt);
  template <class A>
  static KeyBinding make(std::string_view keystrokes, A action,
                         std::optional<std::string_view> predicate = std::nullopt) {
    return make(keystrokes, std::unique_ptr<Action>(std::make_unique<A>(std::move(action))), predicate);
  }

  KeyBinding(std::optional<uint32_t> level, std::unique_ptr<Action> action, std::vector<BindingKeystroke> keystrokes,
             std::shared_ptr<const ContextPredicate> predicate);
  // Clones the action, copies the keystrokes and shares the predicate.
  KeyBinding(const KeyBinding& other);
  KeyBinding& operator=(const KeyBinding& other);
  KeyBinding(KeyBinding&&) noexcept = default;
  KeyBinding& operator=(KeyBinding&&) noexcept = default;
  ~KeyBinding();

  // vesk::NoAction or vesk::Unbind: bindings that take others away.
  bool is_special() const;
};

// The bindings of a lookup, best first, and whether a longer binding could still complete
// the input.
struct BindingsForInput {
  std::vector<KeyBinding> bindings;
  bool pending = false;
};

// Every key binding of the application in the order it was added: later ones win among
// equally deep matches.
class Keymap {
 public:
  Keymap();
  Keymap(Keymap&&) noexcept;
  Keymap& operator=(Keymap&&) noexcept;
  ~Keymap();

  void add_bindings(std::vector<KeyBinding> bindings);

  // The bindings that fire for the typed input in the context stack (root first), best
  // first: deeper matches first, then later ones; vesk::NoAction and vesk::Unbind take
  // bindings ranked below them away.
  BindingsForInput bindings_for_input(std::span<const Keystroke> input, std::span<const KeyContext> stack) const;
  BindingsForInput bindings_for_input(std::span<const BindingKeystroke> input, std::span<const KeyContext> stack) const;
  // The longer bindings the typed input could still become and that would fire, best first.
  std::vector<KeyBinding> pending_bindings(std::span<const Keystroke> input, std::span<const KeyContext> stack) const;
  // The binding that typing would make trigger the action in the stack, if any.
  std::optional<KeyBinding> binding_for_action(const Action& action, std::span<const KeyContext> stack) const;

  const std::vector<KeyBinding>& bindings() const { return bindings_; }
  uint64_t version() const { return version_; }

 private:
  struct Ranked;
  template <class Candidates>
  Ranked rank(std::span<const Keystroke* const> input, std::span<const KeyContext> stack, const Candidates& candidates,
              bool want_pending) const;
  BindingsForInput lookup(std::span<const Keystroke* const> input, std::span<const KeyContext> stack) const;
  bool disabled(size_t index) const;

  std::vector<KeyBinding> bindings_;
  std::vector<size_t> special_binding_indices_;
  base::FxHashMap<TypeId, std::vector<size_t>> bindings_by_action_type_;
  // Indices of the bindings by the key of their first keystroke, ascending: a lookup reads
  // only the bindings the typed key or its text can match.
  std::unordered_map<std::string, std::vector<size_t>, base::FxHash<std::string>, std::equal_to<>>
      bindings_by_first_key_;
  uint64_t version_ = 0;
};

// The App's keymap, shared with every window's dispatch tree, which borrows it for reading.
using KeymapCell = base::BorrowCell<Keymap>;

}  // namespace brix
