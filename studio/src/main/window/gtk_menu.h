// The menu model as a GMenu menu bar: each item's action, its shortcut and
// the separators as sections.
#pragma once

#include <gio/gio.h>

#include <string>
#include <vector>

#include "studio/src/main/menu/menu.h"

namespace orvane_studio {

// The application actions the menu bar's items name: "menu" (the own items,
// with their id), "edit" (with the editing command's name), and one per
// window item; "unavailable" stays disabled.
inline constexpr const char* kMenuAction = "menu";
inline constexpr const char* kEditAction = "edit";
inline constexpr const char* kUnavailableAction = "unavailable";

// The detailed action name ("app.menu::settings") of an item.
std::string item_action(const MenuItem& item);

// A new menu bar holding `bar`.
GMenu* gmenu_from(const MenuBar& bar);

// The labels of every submenu title and item of a menu bar, in order: what a
// person reads in it.
std::vector<std::string> menu_labels(GMenuModel* model);

}  // namespace orvane_studio
