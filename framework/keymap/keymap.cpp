#include "framework/keymap/keymap.h"

#include <algorithm>
#include <ranges>

#include "base/panic.h"
#include "framework/support/inline_vector.h"

namespace brix {

namespace {

bool is_no_action(const Action& action) { return action.type_id() == TypeId::of<vesk::NoAction>(); }
bool is_unbind(const Action& action) { return action.type_id() == TypeId::of<vesk::Unbind>(); }

bool same_sequence(std::span<const BindingKeystroke> a, std::span<const BindingKeystroke> b) {
  return std::ranges::equal(a, b);
}

// Whether the binding's first keystrokes match the input, position by position.
bool starts_with_input(const KeyBinding& binding, std::span<const Keystroke* const> input) {
  if (binding.keystrokes.size() < input.size()) return false;
  for (size_t i = 0; i < input.size(); ++i) {
    if (!Keystroke::matches_typed(*input[i], binding.keystrokes[i])) return false;
  }
  return true;
}

std::optional<size_t> binding_depth(const KeyBinding& binding, std::span<const KeyContext> stack) {
  if (!binding.predicate) return stack.size();
  return binding.predicate->depth_of(stack);
}

using InputPointers = InlineVector<const Keystroke*, 4>;

template <class T, class ToKeystroke>
InputPointers pointers_to(std::span<const T> input, ToKeystroke to_keystroke) {
  InputPointers pointers;
  for (const T& k : input) pointers.push_back(&to_keystroke(k));
  return pointers;
}

}  // namespace

// ---- KeyBinding

KeyBinding::KeyBinding(std::optional<uint32_t> level, std::unique_ptr<Action> action,
                       std::vector<BindingKeystroke> keystrokes, std::shared_ptr<const ContextPredicate> predicate)
    : level(level), action(std::move(action)), keystrokes(std::move(keystrokes)), predicate(std::move(predicate)) {}

KeyBinding::KeyBinding(const KeyBinding& other)
    : level(other.level),
      action(other.action->boxed_clone()),
      keystrokes(other.keystrokes),
      predicate(other.predicate) {}

KeyBinding& KeyBinding::operator=(const KeyBinding& other) {
  if (this != &other) *this = KeyBinding(other);
  return *this;
}

KeyBinding::~KeyBinding() = default;

KeyBinding KeyBinding::make(std::string_view keystrokes, std::unique_ptr<Action> action,
                            std::optional<std::string_view> predicate) {
  auto unwrap_failed = [](const base::Error& error) {
    base::fatal("called `Result::unwrap()` on an `Err` value: " + error.to_string());
  };
  std::shared_ptr<const ContextPredicate> parsed_predicate;
  if (predicate) {
    base::Result<ContextPredicate> parsed = ContextPredicate::parse(*predicate);
    if (!parsed) unwrap_failed(parsed.error());
    parsed_predicate = std::make_shared<const ContextPredicate>(std::move(parsed).take());
  }
  base::Result<std::vector<BindingKeystroke>> sequence = parse_binding_keystrokes(keystrokes);
  if (!sequence) unwrap_failed(sequence.error());
  return KeyBinding(std::nullopt, std::move(action), std::move(sequence).take(), std::move(parsed_predicate));
}

bool KeyBinding::is_special() const { return is_no_action(*action) || is_unbind(*action); }

// ---- Keymap

Keymap::Keymap() = default;
Keymap::Keymap(Keymap&&) noexcept = default;
Keymap& Keymap::operator=(Keymap&&) noexcept = default;
Keymap::~Keymap() = default;

void Keymap::add_bindings(std::vector<KeyBinding> bindings) {
  for (KeyBinding& binding : bindings) {
    size_t index = bindings_.size();
    if (binding.is_special()) {
      special_binding_indices_.push_back(index);
    } else {
      bindings_by_action_type_[binding.action->type_id()].push_back(index);
    }
    if (!binding.keystrokes.empty()) bindings_by_first_key_[binding.keystrokes[0].keystroke.key].push_back(index);
    bindings_.push_back(std::move(binding));
  }
  ++version_;
}

struct Keymap::Ranked {
  // Indices of the bindings that fire, best first.
  InlineVector<size_t, 4> results;
  // Indices of the longer bindings that match so far, latest first.
  InlineVector<size_t, 8> pending;
};

// Ranks the candidates (indices, latest-defined first) that match the input exactly.
template <class Candidates>
Keymap::Ranked Keymap::rank(std::span<const Keystroke* const> input, std::span<const KeyContext> stack,
                            const Candidates& candidates, bool want_pending) const {
  struct Match {
    size_t depth;
    size_t index;
  };
  InlineVector<Match, 8> matches;
  Ranked ranked;
  for (size_t index : candidates) {
    const KeyBinding& binding = bindings_[index];
    if (!starts_with_input(binding, input)) continue;
    bool longer = binding.keystrokes.size() > input.size();
    if (longer && !want_pending) continue;
    std::optional<size_t> depth = binding_depth(binding, stack);
    if (!depth) continue;
    if (longer) {
      ranked.pending.push_back(index);
    } else {
      matches.push_back(Match{*depth, index});
    }
  }
  // Candidates come latest first, so a stable sort by depth leaves equal depths latest first.
  std::stable_sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) { return a.depth > b.depth; });

  std::optional<uint32_t> cutoff;
  InlineVector<size_t, 4> unbinds;
  for (const Match& match : matches) {
    const KeyBinding& binding = bindings_[match.index];
    uint32_t level = binding.level.value_or(0);
    if (is_no_action(*binding.action)) {
      cutoff = cutoff ? std::min(*cutoff, level) : level;
      continue;
    }
    if (cutoff && level >= *cutoff) continue;
    if (is_unbind(*binding.action)) {
      unbinds.push_back(match.index);
      continue;
    }
    bool unbound = std::any_of(unbinds.begin(), unbinds.end(), [&](size_t unbind_index) {
      const KeyBinding& unbind = bindings_[unbind_index];
      return same_sequence(unbind.keystrokes, binding.keystrokes) &&
             static_cast<const vesk::Unbind&>(*unbind.action).target() == binding.action->name();
    });
    if (!unbound) ranked.results.push_back(match.index);
  }
  return ranked;
}

BindingsForInput Keymap::lookup(std::span<const Keystroke* const> input, std::span<const KeyContext> stack) const {
  Ranked ranked;
  if (input.empty()) {
    ranked = rank(input, stack, std::views::iota(size_t{0}, bindings_.size()) | std::views::reverse, true);
  } else {
    // Only bindings whose first key is the typed key, or the text it types, can match.
    std::vector<size_t> candidates;
    auto add = [&](std::string_view key) {
      auto found = bindings_by_first_key_.find(key);
      if (found != bindings_by_first_key_.end())
        candidates.insert(candidates.end(), found->second.begin(), found->second.end());
    };
    add(input[0]->key);
    if (input[0]->key_char && *input[0]->key_char != input[0]->key) add(*input[0]->key_char);
    std::sort(candidates.begin(), candidates.end(), std::greater<>());
    ranked = rank(input, stack, candidates, true);
  }
  BindingsForInput found;
  // A longer binding older than the best result cannot win over it.
  size_t oldest_relevant = ranked.results.empty() ? 0 : ranked.results[0];
  InlineVector<size_t, 8> open_sequences;
  for (auto it = ranked.pending.end(); it != ranked.pending.begin();) {
    size_t index = *--it;
    if (index < oldest_relevant) continue;
    const KeyBinding& binding = bindings_[index];
    auto same = [&](size_t other) { return same_sequence(bindings_[other].keystrokes, binding.keystrokes); };
    size_t* open = std::find_if(open_sequences.begin(), open_sequences.end(), same);
    if (binding.is_special()) {
      if (open != open_sequences.end()) {
        *open = open_sequences.back();
        open_sequences.pop_back();
      }
    } else if (open == open_sequences.end()) {
      open_sequences.push_back(index);
    }
  }
  found.pending = !open_sequences.empty();
  found.bindings.reserve(ranked.results.size());
  for (size_t index : ranked.results) found.bindings.push_back(bindings_[index]);
  return found;
}

BindingsForInput Keymap::bindings_for_input(std::span<const Keystroke> input, std::span<const KeyContext> stack) const {
  InputPointers pointers = pointers_to(input, [](const Keystroke& k) -> const Keystroke& { return k; });
  return lookup(std::span(pointers.begin(), pointers.end()), stack);
}

BindingsForInput Keymap::bindings_for_input(std::span<const BindingKeystroke> input,
                                            std::span<const KeyContext> stack) const {
  InputPointers pointers =
      pointers_to(input, [](const BindingKeystroke& k) -> const Keystroke& { return k.keystroke; });
  return lookup(std::span(pointers.begin(), pointers.end()), stack);
}

std::vector<KeyBinding> Keymap::pending_bindings(std::span<const Keystroke> input,
                                                 std::span<const KeyContext> stack) const {
  InputPointers typed = pointers_to(input, [](const Keystroke& k) -> const Keystroke& { return k; });
  std::span<const Keystroke* const> typed_span(typed.begin(), typed.end());
  std::vector<size_t> candidates;
  for (size_t index = bindings_.size(); index-- > 0;) {
    const KeyBinding& binding = bindings_[index];
    if (binding.keystrokes.size() > input.size() && starts_with_input(binding, typed_span)) candidates.push_back(index);
  }
  struct Kept {
    size_t depth;
    size_t index;
  };
  std::vector<Kept> kept;
  for (size_t index : candidates) {
    const KeyBinding& binding = bindings_[index];
    if (binding.is_special()) continue;
    std::optional<size_t> depth = binding_depth(binding, stack);
    if (!depth) continue;
    InputPointers full = typed;
    for (size_t i = input.size(); i < binding.keystrokes.size(); ++i) full.push_back(&binding.keystrokes[i].keystroke);
    Ranked ranked = rank(std::span<const Keystroke* const>(full.begin(), full.end()), stack, candidates, false);
    if (std::find(ranked.results.begin(), ranked.results.end(), index) != ranked.results.end()) {
      kept.push_back(Kept{*depth, index});
    }
  }
  std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) {
    return a.depth != b.depth ? a.depth > b.depth : a.index > b.index;
  });
  std::vector<KeyBinding> result;
  result.reserve(kept.size());
  for (const Kept& k : kept) result.push_back(bindings_[k.index]);
  return result;
}

// Whether a later vesk::NoAction or vesk::Unbind of the same keystrokes takes the binding
// away wherever it could hold.
bool Keymap::disabled(size_t index) const {
  const KeyBinding& binding = bindings_[index];
  auto covers = [&](const KeyBinding& special) {
    return !special.predicate || (binding.predicate && special.predicate->subsumes(*binding.predicate));
  };
  for (size_t special_index : special_binding_indices_) {
    if (special_index <= index) continue;
    const KeyBinding& special = bindings_[special_index];
    if (!same_sequence(special.keystrokes, binding.keystrokes)) continue;
    bool names_it = is_no_action(*special.action) ||
                    static_cast<const vesk::Unbind&>(*special.action).target() == binding.action->name();
    if (names_it && covers(special)) return true;
  }
  return false;
}

std::optional<KeyBinding> Keymap::binding_for_action(const Action& action, std::span<const KeyContext> stack) const {
  auto found = bindings_by_action_type_.find(action.type_id());
  if (found == bindings_by_action_type_.end()) return std::nullopt;
  const std::vector<size_t>& indices = found->second;
  for (auto it = indices.rbegin(); it != indices.rend(); ++it) {
    const KeyBinding& binding = bindings_[*it];
    if (!binding.action->partial_eq(action) || disabled(*it)) continue;
    BindingsForInput typed = bindings_for_input(std::span<const BindingKeystroke>(binding.keystrokes), stack);
    if (!typed.bindings.empty() && typed.bindings.front().action->partial_eq(*binding.action)) return binding;
  }
  return std::nullopt;
}

}  // namespace brix
