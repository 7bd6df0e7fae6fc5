#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "framework/keymap/action.h"
#include "framework/support/shared_string.h"

namespace brix {

struct OwnedMenuItem;

// An item of a menu the application gives the platform: its app menus and its dock menu.
struct MenuItem {
  struct Separator {};
  struct Submenu {
    SharedString name;
    std::vector<MenuItem> items;
    bool disabled = false;
  };
  // A menu the system fills itself (such as a Services menu), known by its name.
  struct SystemMenu {
    SharedString name;
  };
  struct Action {
    SharedString name;
    std::unique_ptr<brix::Action> action;
    bool checked = false;
    bool disabled = false;
    bool hidden = false;
  };

  std::variant<Separator, Submenu, SystemMenu, Action> kind;

  MenuItem(Separator separator) : kind(separator) {}
  MenuItem(Submenu submenu) : kind(std::move(submenu)) {}
  MenuItem(SystemMenu menu) : kind(std::move(menu)) {}
  MenuItem(Action action) : kind(std::move(action)) {}

  // A deep copy: names are shared, actions cloned.
  MenuItem clone() const;
  // The form the platform stores: names owned, actions moved.
  OwnedMenuItem into_owned() &&;
};

struct OwnedMenuItem {
  struct Separator {};
  struct Submenu {
    std::string name;
    std::vector<OwnedMenuItem> items;
    bool disabled = false;
  };
  struct SystemMenu {
    std::string name;
  };
  struct Action {
    std::string name;
    std::unique_ptr<brix::Action> action;
    bool checked = false;
    bool disabled = false;
    bool hidden = false;
  };

  std::variant<Separator, Submenu, SystemMenu, Action> kind;
};

}  // namespace brix
