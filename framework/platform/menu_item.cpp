#include "framework/platform/menu_item.h"

#include <utility>

#include "base/overloaded.h"

namespace brix {

MenuItem MenuItem::clone() const {
  return std::visit(base::Overloaded{
                        [](const Separator&) { return MenuItem(Separator{}); },
                        [](const Submenu& submenu) {
                          std::vector<MenuItem> items;
                          items.reserve(submenu.items.size());
                          for (const MenuItem& item : submenu.items) items.push_back(item.clone());
                          return MenuItem(Submenu{submenu.name, std::move(items), submenu.disabled});
                        },
                        [](const SystemMenu& menu) { return MenuItem(SystemMenu{menu.name}); },
                        [](const Action& item) {
                          return MenuItem(Action{item.name, item.action ? item.action->boxed_clone() : nullptr,
                                                 item.checked, item.disabled, item.hidden});
                        },
                    },
                    kind);
}

OwnedMenuItem MenuItem::into_owned() && {
  using Owned = OwnedMenuItem;
  return std::visit(base::Overloaded{
                        [](Separator&) { return Owned{Owned::Separator{}}; },
                        [](Submenu& submenu) {
                          std::vector<Owned> items;
                          items.reserve(submenu.items.size());
                          for (MenuItem& item : submenu.items) items.push_back(std::move(item).into_owned());
                          return Owned{Owned::Submenu{std::string(submenu.name), std::move(items), submenu.disabled}};
                        },
                        [](SystemMenu& menu) { return Owned{Owned::SystemMenu{std::string(menu.name)}}; },
                        [](Action& item) {
                          return Owned{Owned::Action{std::string(item.name), std::move(item.action), item.checked,
                                                     item.disabled, item.hidden}};
                        },
                    },
                    kind);
}

}  // namespace brix
