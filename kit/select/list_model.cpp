/*
 * Filters labels by a query and tracks a highlight among those that pass. The highlight is a row
 * in matches_, not an index into the labels, so refilter drops it whenever the rows change, and
 * set_query carries it across by item.
 */
#include "kit/select/list_model.h"

#include <algorithm>

namespace brix_kit {

namespace {

// Folds ASCII letters only; the bytes of other UTF-8 characters must match exactly.
char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool contains_folded(std::string_view text, std::string_view word) {
  return std::search(text.begin(), text.end(), word.begin(), word.end(),
                     [](char a, char b) { return fold(a) == fold(b); }) != text.end();
}

bool is_space(char c) { return c == ' ' || c == '\t'; }

}  // namespace

bool label_matches(std::string_view label, std::string_view query) {
  size_t at = 0;
  while (at < query.size()) {
    while (at < query.size() && is_space(query[at])) ++at;
    size_t end = at;
    while (end < query.size() && !is_space(query[end])) ++end;
    // The words may stand anywhere, in any order. The end > at test skips the empty word left by
    // trailing spaces, so a blank query matches every label.
    if (end > at && !contains_folded(label, query.substr(at, end - at))) return false;
    at = end;
  }
  return true;
}

void ListModel::set_labels(std::vector<brix::SharedString> labels) {
  labels_ = std::move(labels);
  highlighted_.reset();
  refilter();
}

void ListModel::set_query(std::string_view query) {
  // Read before refilter, while the row still points into the old matches.
  std::optional<size_t> kept = highlighted_item();
  query_ = std::string(query);
  refilter();
  highlight_item(kept);
  if (!highlighted_ && !matches_.empty()) highlighted_ = 0;
}

std::optional<size_t> ListModel::highlighted_item() const {
  if (!highlighted_) return std::nullopt;
  // Needs no bounds check: each place that sets highlighted_ keeps it below matches_.size().
  return matches_[*highlighted_];
}

void ListModel::highlight(std::optional<size_t> row) {
  highlighted_ = (row && *row < matches_.size()) ? row : std::nullopt;
}

void ListModel::highlight_item(std::optional<size_t> item) {
  highlighted_.reset();
  if (!item) return;
  auto found = std::find(matches_.begin(), matches_.end(), *item);
  if (found != matches_.end()) highlighted_ = static_cast<size_t>(found - matches_.begin());
}

void ListModel::move(ListKey key, size_t page) {
  if (matches_.empty()) return;
  size_t last = matches_.size() - 1;
  // A page of zero would make page - 1 wrap around below.
  page = std::max<size_t>(page, 1);
  switch (key) {
    case ListKey::up:
      highlighted_ = highlighted_ ? (*highlighted_ == 0 ? 0 : *highlighted_ - 1) : last;
      break;
    case ListKey::down:
      highlighted_ = highlighted_ ? std::min(*highlighted_ + 1, last) : 0;
      break;
    case ListKey::page_up:
      // The comparison comes first because the subtraction is unsigned: row 2 with a page of 3
      // goes to 0.
      highlighted_ = highlighted_ && *highlighted_ > page ? *highlighted_ - page : 0;
      break;
    case ListKey::page_down:
      // With nothing highlighted, a page of 3 lands on row 2, the last of the first page.
      highlighted_ = std::min(highlighted_ ? *highlighted_ + page : page - 1, last);
      break;
    case ListKey::home:
      highlighted_ = 0;
      break;
    case ListKey::end:
      highlighted_ = last;
      break;
  }
}

void ListModel::refilter() {
  matches_.clear();
  for (size_t i = 0; i < labels_.size(); ++i) {
    if (label_matches(labels_[i].view(), query_)) matches_.push_back(i);
  }
  highlighted_.reset();
}

}  // namespace brix_kit
