#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/support/shared_string.h"

namespace brix_kit {

// The keys that move the highlight of a searchable list.
enum class ListKey : uint8_t { up, down, page_up, page_down, home, end };

// A searchable list without its items' type: the labels, the query, the items the query
// lets through (in their order) and the highlighted one among them.
class ListModel {
 public:
  // New labels: the query stays and filters them; nothing is highlighted.
  void set_labels(std::vector<brix::SharedString> labels);
  const std::vector<brix::SharedString>& labels() const { return labels_; }

  // Keeps the highlighted item when the new query still shows it, else the first match.
  void set_query(std::string_view query);
  const std::string& query() const { return query_; }

  // The indices of the items shown, in the items' order.
  const std::vector<size_t>& matches() const { return matches_; }
  // The highlighted row, a position in `matches`.
  std::optional<size_t> highlighted() const { return highlighted_; }
  std::optional<size_t> highlighted_item() const;
  // A row past the end highlights nothing.
  void highlight(std::optional<size_t> row);
  // Highlights the row of the item when the query shows it, else nothing.
  void highlight_item(std::optional<size_t> item);
  // Moves the highlight; `page` is how many rows a page holds. The first Down or Up with
  // nothing highlighted goes to the first or last row.
  void move(ListKey key, size_t page);

 private:
  void refilter();

  std::vector<brix::SharedString> labels_;
  std::string query_;
  std::vector<size_t> matches_;
  std::optional<size_t> highlighted_;
};

// Whether the label holds every word of the query, letters compared without case.
bool label_matches(std::string_view label, std::string_view query);

}  // namespace brix_kit
