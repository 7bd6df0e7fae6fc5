#pragma once

#include <optional>

#include "framework/elements/div/div.h"
#include "framework/window/element_id.h"

namespace brix {
class App;
class Window;
}  // namespace brix

namespace brix_kit {

// A header that always shows and a content below it that opens and closes, its height
// following the theme's drawer spring between nothing and what the content needs. Without
// content there is only the header.
class Collapsible {
 public:
  explicit Collapsible(brix::ElementId id) : id_(std::move(id)) {}

  Collapsible&& collapsed(bool collapsed) && {
    collapsed_ = collapsed;
    return std::move(*this);
  }
  Collapsible&& header(brix::AnyElement header) && {
    header_.emplace(std::move(header));
    return std::move(*this);
  }
  Collapsible&& content(brix::AnyElement content) && {
    content_.emplace(std::move(content));
    return std::move(*this);
  }

  brix::Div render(brix::Window& window, brix::App& app) &&;

 private:
  brix::ElementId id_;
  bool collapsed_ = false;
  std::optional<brix::AnyElement> header_;
  std::optional<brix::AnyElement> content_;
};

}  // namespace brix_kit
