// The native menu as a model: its submenus and items in order, each label in
// the menu's language, the ids of the studio's own items and their shortcuts.
// A window shell turns the model into its toolkit's menu bar.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "studio/src/main/core/events.h"

namespace orvane_studio {

// The languages of the label table, by index.
enum class MenuLanguage { english = 0, italian = 1, french = 2, german = 3, spanish = 4 };

// The index of a language code: exactly "en", "it", "fr", "de" or "es" (byte
// for byte); every other code is English.
MenuLanguage menu_language(std::string_view code);

// The label of `english` in `language`; an English text outside the table is
// answered unchanged.
std::string menu_label(MenuLanguage language, std::string_view english);

// What an item does when chosen.
enum class MenuRole {
    own,  // the studio's own item: its id reaches on_menu_event
    separator,
    services,  // the system's items that nothing on Linux offers: shown disabled
    hide,
    hide_others,
    show_all,
    quit,
    undo,
    redo,
    cut,
    copy,
    paste,
    select_all,
    fullscreen,  // a toggle
    minimize,
    zoom,  // the maximize toggle
    close_window,
};

struct MenuItem {
    MenuRole role;
    std::string id;           // "about", "settings" for own items, else empty
    std::string label;        // in the menu's language; empty for a separator
    std::string accelerator;  // GTK accelerator text, or empty
    bool enabled = true;
};

struct Submenu {
    std::string title;
    std::vector<MenuItem> items;
};

using MenuBar = std::vector<Submenu>;

// The id of the about and settings items.
inline constexpr std::string_view kAboutId = "about";
inline constexpr std::string_view kSettingsId = "settings";

// The menu bar for the language code `lang`.
MenuBar app_menu(std::string_view lang);

// The menu bar without the items only macOS has (Services, Hide, Hide Others,
// Show All) and without the separators they leave doubled or at an end: the
// menu of the other desktops.
MenuBar without_mac_items(MenuBar bar);

// The events that the own items send to the page: "open-about" for "about",
// "open-settings" for "settings", empty for every other id.
std::string_view menu_event_name(std::string_view id);

// The menu event handler: the about and settings items emit their events,
// with a null payload, to the page; every other id is ignored.
void on_menu_event(Events& events, std::string_view id);

}  // namespace orvane_studio
