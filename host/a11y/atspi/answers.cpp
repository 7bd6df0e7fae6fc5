/*
 * Answers the D-Bus calls that accessibility tools make on the application object and on the nodes
 * of its windows. answer() turns the object path into a target, builds the matching Answers object
 * for that one call and hands it to reply(), which sends property requests to property() and
 * set_property() and the rest to call(). Node answers are computed from a tree view that exists
 * only while the window's adapter is being visited. Actions take another route: action_asked()
 * recognises them and answer_action() carries them out. trees_read_by() tells in advance which
 * windows' trees a call needs.
 */
#include "host/a11y/atspi/answers.h"

#include <errno.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>

#include "host/a11y/atspi/interfaces.h"
#include "host/a11y/atspi/names.h"

namespace host::a11y::atspi {
namespace {

constexpr const char* kToolkitName = "brix";
constexpr const char* kToolkitVersion = "1.0";
constexpr uint32_t kLayerWidget = 3;
constexpr uint32_t kLayerWindow = 7;
// How a tool asks for a position: on the screen, in the window, or from the parent's corner.
constexpr uint32_t kScreenCoords = 0;
constexpr uint32_t kWindowCoords = 1;
constexpr uint32_t kParentCoords = 2;

// The result is floating: the container or reply it is put into takes ownership, so each reference
// is built for a single use.
GVariant* reference(const std::string& bus_name, const std::string& path) {
  return g_variant_new("(so)", bus_name.c_str(), path.c_str());
}

GVariant* empty_string() { return g_variant_new_string(""); }

// The states as the bus carries them: two words of bits.
GVariant* state_set(const std::vector<State>& set) {
  // The state's number selects word and bit: number 35 goes to word 35 / 32 = 1, bit 35 % 32 = 3.
  // Two words hold numbers 0 to 63, so a higher one would write past the array.
  uint32_t words[2] = {0, 0};
  for (State s : set) words[static_cast<uint32_t>(s) / 32] |= 1u << (static_cast<uint32_t>(s) % 32);
  GVariant* items[2] = {g_variant_new_uint32(words[0]), g_variant_new_uint32(words[1])};
  return g_variant_new_array(G_VARIANT_TYPE_UINT32, items, 2);
}

// The answers of one object: its properties, and its methods' results as tuples.
class Answers {
 public:
  virtual ~Answers() = default;
  // GetInterfaces and GetAll are both built from this list. An interface left out of it is missing
  // from both, even if property() or call() would answer for it.
  virtual std::vector<GDBusInterfaceInfo*> interfaces() const = 0;
  // A floating value, or null for a property the object does not have.
  virtual GVariant* property(std::string_view interface, std::string_view name) = 0;
  // Objects are read-only unless they override this. A false result becomes an error reply.
  virtual bool set_property(std::string_view /*interface*/, std::string_view /*name*/, GVariant* /*value*/) {
    return false;
  }
  // A floating tuple, or null for a method the object does not answer.
  virtual GVariant* call(std::string_view interface, std::string_view method, GVariant* parameters) = 0;
};

GVariant* interface_names(const Answers& answers) {
  GVariantBuilder names;
  g_variant_builder_init(&names, G_VARIANT_TYPE("as"));
  for (GDBusInterfaceInfo* info : answers.interfaces()) g_variant_builder_add(&names, "s", info->name);
  return g_variant_builder_end(&names);
}

// Walks the null-terminated property list of the matching interface, so a name that property()
// knows but the interface data lacks is not listed. Properties answered with null are left out,
// and an interface the object does not have gives an empty dictionary, not an error.
GVariant* all_properties(Answers& answers, std::string_view interface) {
  GVariantBuilder all;
  g_variant_builder_init(&all, G_VARIANT_TYPE("a{sv}"));
  for (GDBusInterfaceInfo* info : answers.interfaces()) {
    if (interface != info->name || !info->properties) continue;
    for (GDBusPropertyInfo** p = info->properties; *p; ++p) {
      if (GVariant* value = answers.property(interface, (*p)->name))
        g_variant_builder_add(&all, "{sv}", (*p)->name, value);
    }
  }
  return g_variant_builder_end(&all);
}

// Every path sends exactly one reply. Returning a value or an error gives up the invocation, so it
// must not be touched afterwards, which is why each branch returns at once.
void reply(Answers& answers, GDBusMethodInvocation* invocation) {
  std::string_view interface = g_dbus_method_invocation_get_interface_name(invocation);
  std::string_view method = g_dbus_method_invocation_get_method_name(invocation);
  GVariant* parameters = g_dbus_method_invocation_get_parameters(invocation);
  if (interface == kProperties) {
    const char* of = nullptr;
    const char* name = nullptr;
    if (method == "Get") {
      // The & formats lend pointers into `parameters`: nothing to free, and valid only while the
      // invocation lives.
      g_variant_get(parameters, "(&s&s)", &of, &name);
      if (GVariant* value = answers.property(of, name)) {
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
        return;
      }
    } else if (method == "GetAll") {
      g_variant_get(parameters, "(&s)", &of);
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(@a{sv})", all_properties(answers, of)));
      return;
    } else if (method == "Set") {
      GVariant* value = nullptr;
      // Unlike the strings, the v format hands out a new reference to the unwrapped value. It is
      // released below whether or not the property was set, so set_property() has to read what it
      // needs before it returns.
      g_variant_get(parameters, "(&s&sv)", &of, &name, &value);
      bool set = answers.set_property(of, name, value);
      g_variant_unref(value);
      if (set) {
        g_dbus_method_invocation_return_value(invocation, nullptr);
        return;
      }
    }
    // Reached by an unknown property, by a refused Set and by any other method of the properties
    // interface.
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS, "No such property");
    return;
  }
  if (GVariant* result = answers.call(interface, method, parameters)) {
    g_dbus_method_invocation_return_value(invocation, result);
    return;
  }
  g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD, "No such method");
}

// A published window: its id and the root of its tree.
struct PublishedWindow {
  uint64_t window;
  NodeId root;
};

// Every window with a tree, in publishing order. Each is sent its root request first, so
// asking for the application's windows activates their trees.
std::vector<PublishedWindow> published_windows(const AnswerContext& context) {
  std::vector<PublishedWindow> published;
  for (const auto& [window, link] : context.windows) {
    // Windows that cannot give a tree are skipped, so a position counts published windows only: of
    // three windows where the second has no tree, the third is at index 1.
    if (!link->request_root()) continue;
    // Only the ids are copied out. The view stays inside the visit, so nothing of the tree is held
    // once the adapter is released.
    link->visit([&](Adapter& adapter) {
      if (std::optional<TreeView> view = adapter.handle_root_request()) published.push_back({window, view->root});
    });
  }
  return published;
}

// Lives for one call. The window list is built when an answer first needs it and is then reused,
// because building it sends a root request to every window.
class ApplicationAnswers final : public Answers {
 public:
  explicit ApplicationAnswers(const AnswerContext& context) : context_(context) {}

  std::vector<GDBusInterfaceInfo*> interfaces() const override {
    return {accessible_interface(), application_interface()};
  }

  GVariant* property(std::string_view interface, std::string_view name) override {
    if (interface == kAccessible) {
      // glibc's name for the running program, without its directory.
      if (name == "Name") return g_variant_new_string(program_invocation_short_name);
      if (name == "Parent") return reference(context_.parent.first, context_.parent.second);
      if (name == "ChildCount") return g_variant_new_int32(static_cast<int32_t>(windows().size()));
      if (name == "Description" || name == "Locale" || name == "AccessibleId" || name == "HelpText") {
        return empty_string();
      }
    } else if (interface == kApplication) {
      if (name == "ToolkitName") return g_variant_new_string(kToolkitName);
      if (name == "Version") return g_variant_new_string(kToolkitVersion);
      if (name == "AtspiVersion") return g_variant_new_string("2.1");
      if (name == "Id") return g_variant_new_int32(*context_.application_id);
    }
    return nullptr;
  }

  bool set_property(std::string_view interface, std::string_view name, GVariant* value) override {
    // The type is tested before reading because g_variant_get_int32() accepts no other type. The
    // number is stored through the context's pointer, so it outlives this object and later reads
    // of Id return it.
    if (interface != kApplication || name != "Id" || !g_variant_is_of_type(value, G_VARIANT_TYPE_INT32)) return false;
    *context_.application_id = g_variant_get_int32(value);
    return true;
  }

  GVariant* call(std::string_view interface, std::string_view method, GVariant* parameters) override {
    if (interface == kApplication && method == "GetLocale") return g_variant_new("(s)", "");
    if (interface != kAccessible) return nullptr;
    if (method == "GetChildAtIndex") {
      int32_t index = 0;
      g_variant_get(parameters, "(i)", &index);
      const std::vector<PublishedWindow>& all = windows();
      // An index outside the list is answered with the null reference, not with an error. With two
      // windows, 0 and 1 are valid and -1 and 2 give the null path.
      if (index < 0 || static_cast<size_t>(index) >= all.size())
        return g_variant_new("(@(so))", reference("", kNullPath));
      return g_variant_new("(@(so))", window_reference(all[static_cast<size_t>(index)]));
    }
    if (method == "GetChildren") {
      GVariantBuilder children;
      g_variant_builder_init(&children, G_VARIANT_TYPE("a(so)"));
      for (const PublishedWindow& w : windows()) g_variant_builder_add_value(&children, window_reference(w));
      // g_variant_new() ends the builder itself when given its address, so there is no separate
      // end call.
      return g_variant_new("(a(so))", &children);
    }
    if (method == "GetIndexInParent") return g_variant_new("(i)", -1);
    if (method == "GetRelationSet")
      return g_variant_new("(@a(ua(so)))", g_variant_new_array(G_VARIANT_TYPE("(ua(so))"), nullptr, 0));
    if (method == "GetRole") return g_variant_new("(u)", kApplicationRole);
    if (method == "GetRoleName" || method == "GetLocalizedRoleName") return g_variant_new("(s)", kApplicationRoleName);
    if (method == "GetState") return g_variant_new("(@au)", state_set({}));
    if (method == "GetAttributes")
      return g_variant_new("(@a{ss})", g_variant_new_array(G_VARIANT_TYPE("{ss}"), nullptr, 0));
    if (method == "GetApplication") return g_variant_new("(@(so))", reference(context_.own_name, kRootPath));
    if (method == "GetInterfaces") return g_variant_new("(@as)", interface_names(*this));
    return nullptr;
  }

 private:
  const std::vector<PublishedWindow>& windows() {
    if (!windows_) windows_ = published_windows(context_);
    return *windows_;
  }
  // A window has no object of its own: it appears on the bus as the root node of its tree. If an
  // update replaces the root, the window's path changes with it.
  GVariant* window_reference(const PublishedWindow& w) const {
    return reference(context_.own_name, node_path(w.window, w.root));
  }

  const AnswerContext& context_;
  std::optional<std::vector<PublishedWindow>> windows_;
};

class NodeAnswers final : public Answers {
 public:
  // Holds references to the view and to the node inside it, so it must not outlive the visit that
  // made them. The node has to be in the view, since at() throws otherwise; answer() checks that
  // first.
  NodeAnswers(const AnswerContext& context, WindowLink& link, const TreeView& view, uint64_t window, NodeId node,
              std::optional<int32_t> window_index)
      : context_(context),
        link_(link),
        view_(view),
        window_(window),
        id_(node),
        node_(view.nodes->at(node)),
        window_index_(window_index) {}

  // Depends on the node's data: bounds add the component interface, and at least one action adds
  // the action interface.
  std::vector<GDBusInterfaceInfo*> interfaces() const override {
    std::vector<GDBusInterfaceInfo*> all{accessible_interface()};
    if (node_.bounds) all.push_back(component_interface());
    if (!node_.actions.empty()) all.push_back(action_interface());
    return all;
  }

  GVariant* property(std::string_view interface, std::string_view name) override {
    if (interface == kAccessible) {
      if (name == "Name") return g_variant_new_string(node_.name.c_str());
      if (name == "Parent") return parent_reference();
      if (name == "ChildCount") return g_variant_new_int32(static_cast<int32_t>(children().size()));
      // value_or() makes a temporary string that lives until the end of the statement, long enough
      // for g_variant_new_string() to copy it.
      if (name == "Description") return g_variant_new_string(node_.properties.description.value_or("").c_str());
      if (name == "AccessibleId") return g_variant_new_string(node_.properties.author_id.value_or("").c_str());
      if (name == "Locale" || name == "HelpText") {
        return empty_string();
      }
    } else if (interface == kAction && name == "NActions") {
      return g_variant_new_int32(static_cast<int32_t>(node_.actions.size()));
    }
    return nullptr;
  }

  GVariant* call(std::string_view interface, std::string_view method, GVariant* parameters) override {
    if (interface == kAccessible) return accessible(method, parameters);
    if (interface == kComponent) return component(method, parameters);
    if (interface == kAction) return action(method, parameters);
    return nullptr;
  }

 private:
  GVariant* accessible(std::string_view method, GVariant* parameters) {
    if (method == "GetChildAtIndex") {
      int32_t index = 0;
      g_variant_get(parameters, "(i)", &index);
      std::vector<NodeId> all = children();
      if (index < 0 || static_cast<size_t>(index) >= all.size())
        return g_variant_new("(@(so))", reference("", kNullPath));
      return g_variant_new("(@(so))", node_reference(all[static_cast<size_t>(index)]));
    }
    if (method == "GetChildren") {
      GVariantBuilder list;
      g_variant_builder_init(&list, G_VARIANT_TYPE("a(so)"));
      for (NodeId child : children()) g_variant_builder_add_value(&list, node_reference(child));
      return g_variant_new("(a(so))", &list);
    }
    if (method == "GetIndexInParent") return g_variant_new("(i)", index_in_parent());
    if (method == "GetRelationSet")
      return g_variant_new("(@a(ua(so)))", g_variant_new_array(G_VARIANT_TYPE("(ua(so))"), nullptr, 0));
    if (method == "GetRole") return g_variant_new("(u)", role_number(node_.role));
    if (method == "GetRoleName" || method == "GetLocalizedRoleName") return g_variant_new("(s)", role_name(node_.role));
    if (method == "GetState") return g_variant_new("(@au)", states());
    if (method == "GetAttributes")
      return g_variant_new("(@a{ss})", g_variant_new_array(G_VARIANT_TYPE("{ss}"), nullptr, 0));
    if (method == "GetApplication") return g_variant_new("(@(so))", reference(context_.own_name, kRootPath));
    if (method == "GetInterfaces") return g_variant_new("(@as)", interface_names(*this));
    return nullptr;
  }

  GVariant* component(std::string_view method, GVariant* parameters) {
    if (method == "GetExtents") {
      uint32_t coords = kScreenCoords;
      g_variant_get(parameters, "(u)", &coords);
      auto [x, y, w, h] = extents(coords);
      return g_variant_new("((iiii))", x, y, w, h);
    }
    if (method == "GetPosition") {
      uint32_t coords = kScreenCoords;
      g_variant_get(parameters, "(u)", &coords);
      auto [x, y, w, h] = extents(coords);
      return g_variant_new("(ii)", x, y);
    }
    if (method == "GetSize") {
      // The size is the same in all coordinate systems. Window coordinates are the cheapest to ask
      // for, needing neither the parent nor the screen origin.
      auto [x, y, w, h] = extents(kWindowCoords);
      return g_variant_new("(ii)", w, h);
    }
    if (method == "Contains") {
      int32_t px = 0, py = 0;
      uint32_t coords = kScreenCoords;
      g_variant_get(parameters, "(iiu)", &px, &py, &coords);
      auto [x, y, w, h] = extents(coords);
      // The right and bottom edges are outside: a box at x = 0 with width 10 contains 9 but not
      // 10. Two boxes that share an edge therefore never both claim a point on it.
      return g_variant_new("(b)", px >= x && py >= y && px < x + w && py < y + h);
    }
    if (method == "GetLayer") return g_variant_new("(u)", id_ == view_.root ? kLayerWindow : kLayerWidget);
    if (method == "GetMDIZOrder") return g_variant_new("(n)", static_cast<int16_t>(0));
    if (method == "GetAlpha") return g_variant_new("(d)", 1.0);
    return nullptr;
  }

  GVariant* action(std::string_view method, GVariant* parameters) {
    // Has to come before the index is read below, because GetActions carries no argument while the
    // other methods handled here carry one.
    if (method == "GetActions") {
      GVariantBuilder list;
      g_variant_builder_init(&list, G_VARIANT_TYPE("a(sss)"));
      for (Action a : node_.actions) g_variant_builder_add(&list, "(sss)", action_name(a), "", "");
      return g_variant_new("(a(sss))", &list);
    }
    int32_t index = -1;
    g_variant_get(parameters, "(i)", &index);
    bool known = index >= 0 && static_cast<size_t>(index) < node_.actions.size();
    if (method == "GetName" || method == "GetLocalizedName") {
      return g_variant_new("(s)", known ? action_name(node_.actions[static_cast<size_t>(index)]) : "");
    }
    if (method == "GetDescription" || method == "GetKeyBinding") return g_variant_new("(s)", "");
    // DoAction ends up here as unanswered, as GrabFocus does in component(). Both are recognised
    // by action_asked() instead.
    return nullptr;
  }

  // The children the tree holds, in order.
  std::vector<NodeId> children() const {
    // A child list may name nodes the tree does not hold. Dropping them keeps ChildCount,
    // GetChildren and GetChildAtIndex in agreement and avoids references to objects that would not
    // answer.
    std::vector<NodeId> held;
    for (NodeId child : node_.children) {
      if (view_.nodes->contains(child)) held.push_back(child);
    }
    return held;
  }

  // Nodes store no link to their parent, so this searches the child lists of the whole tree. The
  // root is ruled out first, because a child list may lead back up to it and it would then seem to
  // have a parent.
  std::optional<NodeId> parent() const {
    if (id_ == view_.root) return std::nullopt;
    for (const auto& [id, node] : *view_.nodes) {
      if (std::find(node.children.begin(), node.children.end(), id_) != node.children.end()) return id;
    }
    return std::nullopt;
  }

  GVariant* parent_reference() const {
    if (std::optional<NodeId> p = parent()) return node_reference(*p);
    // A window's root hangs below the application object, which joins the separate window trees
    // into one.
    return reference(context_.own_name, kRootPath);
  }

  int32_t index_in_parent() const {
    std::optional<NodeId> p = parent();
    // Without a parent the node stands for its window, so its index is the window's place in the
    // application. When that is unknown the answer is -1.
    if (!p) return window_index_.value_or(-1);
    const std::vector<NodeId>& siblings = view_.nodes->at(*p).children;
    auto at = std::find(siblings.begin(), siblings.end(), id_);
    int32_t index = 0;
    // Counts only siblings the tree holds, to match children(): with children 7, 8 and 9 and no
    // node 8, node 9 has index 1, the same index at which GetChildAtIndex returns it.
    for (auto it = siblings.begin(); it != at; ++it) index += view_.nodes->contains(*it) ? 1 : 0;
    return index;
  }

  GVariant* node_reference(NodeId node) const { return reference(context_.own_name, node_path(window_, node)); }

  GVariant* states() const {
    std::vector<State> set{State::enabled, State::sensitive, State::visible};
    // Bounds that are missing or have no area leave the node visible but not showing.
    if (node_.bounds && node_.bounds->x1 > node_.bounds->x0 && node_.bounds->y1 > node_.bounds->y0) {
      set.push_back(State::showing);
    }
    if (std::find(node_.actions.begin(), node_.actions.end(), Action::focus) != node_.actions.end()) {
      set.push_back(State::focusable);
    }
    // The tree remembers its focused node while the window is in the background, so both this
    // state and `active` also require the window itself to have the focus.
    if (view_.window_focused && view_.focus == id_) set.push_back(State::focused);
    if (view_.window_focused && view_.root == id_) set.push_back(State::active);
    const Properties& p = node_.properties;
    // Having a value at all means the node can be selected; the value says whether it is. So false
    // gives selectable alone, true gives both states, and no value gives neither. Expanded and
    // toggled below follow the same scheme, with collapsed as a state of its own.
    if (p.selected) set.push_back(State::selectable);
    if (p.selected.value_or(false)) set.push_back(State::selected);
    if (p.expanded) {
      set.push_back(State::expandable);
      set.push_back(*p.expanded ? State::expanded : State::collapsed);
    }
    if (p.toggled) {
      set.push_back(State::checkable);
      if (*p.toggled == Toggled::on) set.push_back(State::checked);
      if (*p.toggled == Toggled::mixed) set.push_back(State::indeterminate);
    }
    if (p.orientation) set.push_back(*p.orientation == Orientation::horizontal ? State::horizontal : State::vertical);
    return state_set(set);
  }

  struct Box {
    int32_t x, y, w, h;
  };
  // The node's rectangle in whole device pixels, in the asked coordinates.
  Box extents(uint32_t coords) const {
    if (!node_.bounds) return {0, 0, 0, 0};
    const Rect& r = *node_.bounds;
    // The edges are rounded, and the size is taken from the rounded edges. From 0.4 to 10.6 gives
    // 0 and 11, so a width of 11, where rounding the width 10.2 would give 10. Neighbours that
    // share an edge thus meet without a gap or overlap.
    auto x0 = static_cast<int32_t>(std::lround(r.x0));
    auto y0 = static_cast<int32_t>(std::lround(r.y0));
    Box box{x0, y0, static_cast<int32_t>(std::lround(r.x1)) - x0, static_cast<int32_t>(std::lround(r.y1)) - y0};
    // The parent is looked up only when the coordinates call for it, as parent() searches the
    // tree.
    std::optional<NodeId> p = coords == kParentCoords ? parent() : std::nullopt;
    if (p && view_.nodes->at(*p).bounds) {
      // Subtracts the parent's corner rounded the same way as in its own extents, so the parent's
      // position plus this offset gives the node's position exactly.
      box.x -= static_cast<int32_t>(std::lround(view_.nodes->at(*p).bounds->x0));
      box.y -= static_cast<int32_t>(std::lround(view_.nodes->at(*p).bounds->y0));
    } else if (coords != kWindowCoords) {
      if (auto origin = link_.screen_origin()) {
        box.x += origin->first;
        box.y += origin->second;
      }
    }
    return box;
  }

  const AnswerContext& context_;
  WindowLink& link_;
  const TreeView& view_;
  uint64_t window_;
  NodeId id_;
  const Node& node_;
  std::optional<int32_t> window_index_;
};

void unknown_object(GDBusMethodInvocation* invocation) {
  g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT, "No such object");
}

std::optional<PathTarget> target_of(GDBusMethodInvocation* invocation) {
  std::string_view path = g_dbus_method_invocation_get_object_path(invocation);
  std::string_view prefix = kObjectsPath;
  // Requires the prefix, a slash and at least one more character. With a prefix of /a, the path
  // /a/x passes, while /a, /a/ and /ab/x do not. What follows the slash may still be refused by
  // parse_node_name().
  if (path.size() > prefix.size() + 1 && path.substr(0, prefix.size()) == prefix && path[prefix.size()] == '/') {
    return parse_node_name(std::string(path.substr(prefix.size() + 1)).c_str());
  }
  return std::nullopt;
}

WindowLink* find_link(const AnswerContext& context, uint64_t window) {
  for (const auto& [id, link] : context.windows) {
    if (id == window) return link;
  }
  return nullptr;
}

}  // namespace

void answer(const AnswerContext& context, GDBusMethodInvocation* invocation) {
  std::optional<PathTarget> target = target_of(invocation);
  if (!target) return unknown_object(invocation);
  if (target->application) {
    ApplicationAnswers answers(context);
    return reply(answers, invocation);
  }
  WindowLink* link = find_link(context, target->window);
  // The root request comes before the visit, since the adapter has no view to give until a tool
  // has activated it.
  if (!link || !link->request_root()) return unknown_object(invocation);
  // A window's place among the application's windows needs every window's root: asked before
  // this window's adapter is borrowed.
  std::optional<int32_t> window_index;
  // Other methods skip this step, because it sends a root request to every window.
  if (std::string_view(g_dbus_method_invocation_get_method_name(invocation)) == "GetIndexInParent") {
    std::vector<PublishedWindow> all = published_windows(context);
    auto at =
        std::find_if(all.begin(), all.end(), [&](const PublishedWindow& w) { return w.window == target->window; });
    if (at != all.end()) window_index = static_cast<int32_t>(at - all.begin());
  }
  bool answered = false;
  link->visit([&](Adapter& adapter) {
    std::optional<TreeView> view = adapter.handle_root_request();
    // A tool may still hold the path of a node that an update has since removed. Leaving without a
    // reply keeps `answered` false, so the error is sent after the visit and the call still gets
    // exactly one reply.
    if (!view || !view->nodes->contains(target->node)) return;
    NodeAnswers answers(context, *link, *view, target->window, target->node, window_index);
    reply(answers, invocation);
    answered = true;
  });
  if (!answered) return unknown_object(invocation);
}

// For the application object this must match the answers in ApplicationAnswers that call
// windows(): GetChildAtIndex, GetChildren, ChildCount, and GetAll, which includes ChildCount. A
// new answer that uses the window list has to be added here too. The first value says that the
// trees of all windows are read; the second names a single window.
TreesRead trees_read_by(GDBusMethodInvocation* invocation) {
  std::optional<PathTarget> target = target_of(invocation);
  if (!target) return {};
  if (!target->application) return {false, target->window};
  // The application's children are its windows' roots.
  std::string_view interface = g_dbus_method_invocation_get_interface_name(invocation);
  std::string_view method = g_dbus_method_invocation_get_method_name(invocation);
  GVariant* parameters = g_dbus_method_invocation_get_parameters(invocation);
  if (interface == kAccessible) return {method == "GetChildAtIndex" || method == "GetChildren", std::nullopt};
  if (interface != kProperties) return {};
  const char* of = nullptr;
  if (method == "GetAll") {
    g_variant_get(parameters, "(&s)", &of);
    return {std::string_view(of) == kAccessible, std::nullopt};
  }
  const char* name = nullptr;
  if (method != "Get") return {};
  g_variant_get(parameters, "(&s&s)", &of, &name);
  return {std::string_view(of) == kAccessible && std::string_view(name) == "ChildCount", std::nullopt};
}

std::optional<ActionAsked> action_asked(GDBusMethodInvocation* invocation) {
  std::optional<PathTarget> target = target_of(invocation);
  if (!target || target->application) return std::nullopt;
  std::string_view interface = g_dbus_method_invocation_get_interface_name(invocation);
  std::string_view method = g_dbus_method_invocation_get_method_name(invocation);
  // Asking for the focus carries no index, and the missing index is what tells answer_action() to
  // use the focus action.
  if (interface == kComponent && method == "GrabFocus") return ActionAsked{target->window, target->node, std::nullopt};
  if (interface != kAction || method != "DoAction") return std::nullopt;
  int32_t index = -1;
  // The index is passed on unchecked, since the node's actions are not known at this point.
  g_variant_get(g_dbus_method_invocation_get_parameters(invocation), "(i)", &index);
  return ActionAsked{target->window, target->node, index};
}

void answer_action(const ActionAsked& asked, ToolCallbacks* callbacks, GDBusMethodInvocation* invocation) {
  // The order matters: callbacks may be null, and activate() has to succeed before the tree can be
  // asked for the node's actions. A missing window, a missing tree and an unknown node all end in
  // the same error.
  std::optional<std::vector<Action>> offered =
      callbacks && callbacks->activate() ? callbacks->actions_of(asked.node) : std::nullopt;
  if (!offered) return unknown_object(invocation);
  std::optional<Action> action = Action::focus;
  if (asked.index) {
    // Indexes count the offered actions in the order GetActions lists them. If only click is
    // offered, 0 means click, and 1 or -1 leaves no action, which is answered with false, not with
    // an error.
    bool known = *asked.index >= 0 && static_cast<size_t>(*asked.index) < offered->size();
    action = known ? std::optional(offered->at(static_cast<size_t>(*asked.index))) : std::nullopt;
  }
  // The tree may change after the actions were read, so the reply carries do_action()'s own
  // verdict, which is also what refuses focus on a node that does not offer it.
  bool done = action && callbacks->do_action({*action, asked.node});
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", done));
}

}  // namespace host::a11y::atspi
