#include "framework/keymap/context.h"

#include <fmt/format.h>

#include "base/overloaded.h"
#include "framework/text_system/unicode_chars.h"

namespace brix {

namespace {

bool is_operator_char(char32_t c) { return c == '"' || c == '<' || c == '>' || c == '?' || c == '~'; }

// The longest leading run of characters that pass `accept`, and the text after it.
template <class Accept>
std::pair<std::string_view, std::string_view> take_while(std::string_view text, Accept accept) {
  size_t end = 0;
  while (end < text.size()) {
    DecodedChar c = decode_char(text.substr(end));
    if (!accept(c.value)) break;
    end += c.length;
  }
  return {text.substr(0, end), text.substr(end)};
}

}  // namespace

// ---- KeyContext

KeyContext KeyContext::parse(std::string_view source) {
  KeyContext context;
  std::string_view rest = trim_start_whitespace(source);
  while (!rest.empty()) {
    auto [key, after_key] = take_while(rest, is_identifier_char);
    rest = trim_start_whitespace(after_key);
    OptionalSharedString value;
    if (rest.starts_with('=')) {
      auto [text, after_value] = take_while(trim_start_whitespace(rest.substr(1)), is_identifier_char);
      value = SharedString(text);
      rest = trim_start_whitespace(after_value);
    }
    if (key.empty() && !value) {
      // Neither an identifier, white space nor "=" starts here: skip the character.
      rest = trim_start_whitespace(rest.substr(decode_char(rest).length));
      continue;
    }
    context.insert(Entry{SharedString(key), std::move(value)});
  }
  return context;
}

void KeyContext::add(SharedString key) { insert(Entry{std::move(key), std::nullopt}); }

void KeyContext::set(SharedString key, SharedString value) { insert(Entry{std::move(key), std::move(value)}); }

void KeyContext::insert(Entry entry) {
  if (find(entry.key) == nullptr) entries_.push_back(std::move(entry));
}

bool KeyContext::contains(std::string_view key) const { return find(key) != nullptr; }

const KeyContext::Entry* KeyContext::find(std::string_view key) const {
  for (const Entry& entry : entries_) {
    if (entry.key == key) return &entry;
  }
  return nullptr;
}

// ---- Parsing predicates

namespace {

struct Parsed {
  ContextPredicate predicate;
  std::string_view rest;
};

std::string char_literal(std::string_view text) {
  DecodedChar c = decode_char(text);
  std::string body;
  switch (c.value) {
    case '\'':
      body = "\\'";
      break;
    case '\\':
      body = "\\\\";
      break;
    case '\n':
      body = "\\n";
      break;
    case '\r':
      body = "\\r";
      break;
    case '\t':
      body = "\\t";
      break;
    case '\0':
      body = "\\0";
      break;
    default:
      if (c.value < 0x20 || (c.value >= 0x7F && c.value < 0xA0)) {
        body = fmt::format("\\u{{{:x}}}", static_cast<uint32_t>(c.value));
      } else {
        body = std::string(text.substr(0, c.length));
      }
  }
  return "'" + body + "'";
}

base::Error unexpected_character(std::string_view text) {
  return base::Error(fmt::format("unexpected character '{}'", char_literal(text)));
}

struct Operator {
  std::string_view text;
  int precedence;
};

std::optional<Operator> leading_operator(std::string_view text) {
  for (Operator op : {Operator{">", 1}, Operator{"||", 2}, Operator{"&&", 3}, Operator{"==", 4}, Operator{"!=", 4}}) {
    if (text.starts_with(op.text)) return op;
  }
  return std::nullopt;
}

base::Result<Parsed> parse_expression(std::string_view text, int min_precedence);

base::Result<Parsed> parse_primary(std::string_view text) {
  if (text.empty()) return base::Error("unexpected end");
  DecodedChar first = decode_char(text);
  if (first.value == '!') {
    Parsed operand = TRY(parse_expression(trim_start_whitespace(text.substr(1)), 5));
    return Parsed{
        ContextPredicate(ContextPredicate::Not{std::make_unique<ContextPredicate>(std::move(operand.predicate))}),
        operand.rest};
  }
  if (first.value == '(') {
    Parsed inner = TRY(parse_expression(trim_start_whitespace(text.substr(1)), 0));
    std::string_view rest = trim_start_whitespace(inner.rest);
    if (!rest.starts_with(')')) return base::Error("expected a ')'");
    return Parsed{std::move(inner.predicate), trim_start_whitespace(rest.substr(1))};
  }
  if (is_identifier_char(first.value)) {
    auto [name, rest] = take_while(text, [](char32_t c) { return is_identifier_char(c) || is_operator_char(c); });
    return Parsed{ContextPredicate(ContextPredicate::Identifier{SharedString(name)}), trim_start_whitespace(rest)};
  }
  if (is_operator_char(first.value)) {
    return Parsed{ContextPredicate(ContextPredicate::Identifier{SharedString(text.substr(0, first.length))}),
                  trim_start_whitespace(text.substr(first.length))};
  }
  return unexpected_character(text);
}

base::Result<ContextPredicate> combine(std::string_view op, ContextPredicate left, ContextPredicate right) {
  auto boxed = [](ContextPredicate p) { return std::make_unique<ContextPredicate>(std::move(p)); };
  if (op == ">") return ContextPredicate(ContextPredicate::Descendant{boxed(std::move(left)), boxed(std::move(right))});
  if (op == "||") return ContextPredicate(ContextPredicate::Or{boxed(std::move(left)), boxed(std::move(right))});
  if (op == "&&") return ContextPredicate(ContextPredicate::And{boxed(std::move(left)), boxed(std::move(right))});
  auto* key = std::get_if<ContextPredicate::Identifier>(&left.node());
  auto* value = std::get_if<ContextPredicate::Identifier>(&right.node());
  if (key == nullptr || value == nullptr) return base::Error(fmt::format("operands of {} must be identifiers", op));
  if (op == "==") return ContextPredicate(ContextPredicate::Equal{key->name, value->name});
  return ContextPredicate(ContextPredicate::NotEqual{key->name, value->name});
}

base::Result<Parsed> parse_expression(std::string_view text, int min_precedence) {
  Parsed left = TRY(parse_primary(text));
  while (true) {
    std::optional<Operator> op = leading_operator(left.rest);
    if (!op || op->precedence < min_precedence) return left;
    Parsed right = TRY(parse_expression(trim_start_whitespace(left.rest.substr(op->text.size())), op->precedence + 1));
    left = Parsed{TRY(combine(op->text, std::move(left.predicate), std::move(right.predicate))), right.rest};
  }
}

}  // namespace

base::Result<ContextPredicate> ContextPredicate::parse(std::string_view source) {
  Parsed parsed = TRY(parse_expression(trim_start_whitespace(source), 0));
  if (!parsed.rest.empty()) return unexpected_character(parsed.rest);
  return std::move(parsed.predicate);
}

// ---- Evaluation

bool ContextPredicate::eval(std::span<const KeyContext> stack, size_t depth) const {
  if (depth == 0 || depth > stack.size()) return false;
  const KeyContext& innermost = stack[depth - 1];
  return std::visit(base::Overloaded{
                        [&](const Identifier& p) { return innermost.contains(p.name); },
                        [&](const Equal& p) {
                          const KeyContext::Entry* entry = innermost.find(p.key);
                          return entry != nullptr && entry->value && *entry->value == p.value;
                        },
                        [&](const NotEqual& p) {
                          const KeyContext::Entry* entry = innermost.find(p.key);
                          return !(entry != nullptr && entry->value && *entry->value == p.value);
                        },
                        [&](const Not& p) {
                          for (size_t d = 1; d <= stack.size(); ++d) {
                            if (p.operand->eval(stack, d)) return false;
                          }
                          return true;
                        },
                        [&](const And& p) { return p.left->eval(stack, depth) && p.right->eval(stack, depth); },
                        [&](const Or& p) { return p.left->eval(stack, depth) || p.right->eval(stack, depth); },
                        [&](const Descendant& p) {
                          for (size_t i = 1; i < depth; ++i) {
                            if (p.parent->eval(stack, i)) {
                              std::span<const KeyContext> below = stack.subspan(i, depth - i);
                              return p.child->eval(below, below.size());
                            }
                          }
                          return false;
                        },
                    },
                    node_);
}

std::optional<size_t> ContextPredicate::depth_of(std::span<const KeyContext> stack) const {
  for (size_t depth = stack.size(); depth >= 1; --depth) {
    if (eval(stack, depth)) return depth;
  }
  return std::nullopt;
}

// ---- Equality and subsumption

bool operator==(const ContextPredicate& a, const ContextPredicate& b) {
  if (a.node_.index() != b.node_.index()) return false;
  using P = ContextPredicate;
  return std::visit(base::Overloaded{
                        [&](const P::Identifier& x) { return x.name == std::get<P::Identifier>(b.node_).name; },
                        [&](const P::Equal& x) {
                          const auto& y = std::get<P::Equal>(b.node_);
                          return x.key == y.key && x.value == y.value;
                        },
                        [&](const P::NotEqual& x) {
                          const auto& y = std::get<P::NotEqual>(b.node_);
                          return x.key == y.key && x.value == y.value;
                        },
                        [&](const P::Descendant& x) {
                          const auto& y = std::get<P::Descendant>(b.node_);
                          return *x.parent == *y.parent && *x.child == *y.child;
                        },
                        [&](const P::Not& x) { return *x.operand == *std::get<P::Not>(b.node_).operand; },
                        [&](const P::And& x) {
                          const auto& y = std::get<P::And>(b.node_);
                          return *x.left == *y.left && *x.right == *y.right;
                        },
                        [&](const P::Or& x) {
                          const auto& y = std::get<P::Or>(b.node_);
                          return *x.left == *y.left && *x.right == *y.right;
                        },
                    },
                    a.node_);
}

bool ContextPredicate::subsumes(const ContextPredicate& other) const {
  const ContextPredicate* a = this;
  const ContextPredicate* b = &other;
  if (*a == *b) return true;
  while (auto* either = std::get_if<Or>(&a->node_)) {
    if (either->left->subsumes(*b)) return true;
    a = either->right.get();
    if (*a == *b) return true;
  }
  while (true) {
    if (auto* both = std::get_if<And>(&b->node_)) {
      if (a->subsumes(*both->left)) return true;
      b = both->right.get();
    } else if (auto* descendant = std::get_if<Descendant>(&b->node_)) {
      b = descendant->child.get();
    } else {
      return false;
    }
    if (*a == *b) return true;
  }
}

}  // namespace brix
