#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "host/a11y/adapter.h"

typedef struct _GVariant GVariant;

namespace host::a11y::atspi {

// One event signal for assistive tools, sent from the object it is about.
struct ToolSignal {
  using ObjectReference = std::pair<std::string, std::string>;  // bus name, object path

  std::string path;
  const char* interface = "";
  const char* member = "";
  std::string kind;
  int32_t detail1 = 0;
  std::variant<int32_t, std::string, ObjectReference> data = 0;

  // The signal's arguments, as a floating value.
  GVariant* body() const;
  friend bool operator==(const ToolSignal& a, const ToolSignal& b) {
    return a.path == b.path && std::string_view(a.interface) == b.interface && std::string_view(a.member) == b.member &&
           a.kind == b.kind && a.detail1 == b.detail1 && a.data == b.data;
  }
};

// A window's tree as tools were last told of it: names, children and focus. Changes are
// told against it, so a tool hears what was renamed, added and removed.
class TreeAsTold {
 public:
  static TreeAsTold of(const TreeView& view);
  // The signals for one of the adapter's events, the tree being `view` after the change.
  std::vector<ToolSignal> signals_for(const Event& event, const TreeView& view, const std::string& bus_name,
                                      uint64_t window);

 private:
  struct Told {
    std::string name;
    std::vector<NodeId> children;
  };
  static Told told(const Node& node, const TreeView& view);
  std::vector<ToolSignal> focus_moved(NodeId node, const TreeView& view, uint64_t window);
  std::vector<ToolSignal> node_changed(NodeId node, const TreeView& view, const std::string& bus_name,
                                       uint64_t window);

  std::unordered_map<NodeId, Told> nodes_;
  NodeId focus_ = 0;
};

}  // namespace host::a11y::atspi
