/*
 * Turns the studio's menu model into GIO menus and names the action behind each item. gmenu_from()
 * walks the submenus and asks item_action() for every entry, and the names it gets have to match
 * the actions the window registers on the application. menu_labels() reads a finished menu back by
 * walking its sections and submenus.
 */
#include "studio/src/main/window/gtk_menu.h"

namespace orvane_studio {
namespace {

// The names are WebKit's editing commands, which the "edit" action passes on as they are; null
// means the role is no editing role.
const char* edit_command(MenuRole role) {
    switch (role) {
        case MenuRole::undo:
            return "Undo";
        case MenuRole::redo:
            return "Redo";
        case MenuRole::cut:
            return "Cut";
        case MenuRole::copy:
            return "Copy";
        case MenuRole::paste:
            return "Paste";
        case MenuRole::select_all:
            return "SelectAll";
        default:
            return nullptr;
    }
}

// Detailed action syntax, where the part after "::" is a string parameter: "edit" and "Copy" give
// "app.edit::Copy".
std::string string_target(const char* action, std::string_view target) {
    return std::string("app.") + action + "::" + std::string(target);
}

// Adds an item's own label before going into its links, so a submenu's title comes ahead of its
// entries. Sections are appended without a label and add only their contents.
void labels_of(GMenuModel* model, std::vector<std::string>& out) {
    for (int i = 0; i < g_menu_model_get_n_items(model); ++i) {
        gchar* label = nullptr;
        if (g_menu_model_get_item_attribute(model, i, G_MENU_ATTRIBUTE_LABEL, "s", &label)) {
            out.emplace_back(label);
            g_free(label);
        }
        for (const char* link : {G_MENU_LINK_SECTION, G_MENU_LINK_SUBMENU}) {
            if (GMenuModel* inner = g_menu_model_get_item_link(model, i, link)) {
                labels_of(inner, out);
                g_object_unref(inner);
            }
        }
    }
}

}  // namespace

std::string item_action(const MenuItem& item) {
    // Tested before the role, so a disabled Copy also names the unavailable action and shows
    // greyed out.
    if (!item.enabled) return std::string("app.") + kUnavailableAction;
    if (const char* command = edit_command(item.role)) return string_target(kEditAction, command);
    switch (item.role) {
        case MenuRole::own:
            return string_target(kMenuAction, item.id);
        case MenuRole::quit:
            return "app.quit";
        case MenuRole::fullscreen:
            return "app.fullscreen";
        case MenuRole::minimize:
            return "app.minimize";
        case MenuRole::zoom:
            return "app.zoom";
        case MenuRole::close_window:
            return "app.close-window";
        default:
            return std::string("app.") + kUnavailableAction;
    }
}

// The caller owns the returned menu. Inner menus and entries are released here once appended, as
// the parent keeps what it needs.
GMenu* gmenu_from(const MenuBar& bar) {
    GMenu* root = g_menu_new();
    for (const Submenu& submenu : bar) {
        GMenu* menu = g_menu_new();
        GMenu* section = g_menu_new();
        // Ends the current section and always leaves a fresh one in `section`. Empty sections are
        // not appended, so A, separator, separator, B gives two sections, and a leading or
        // trailing separator adds nothing.
        auto close_section = [&] {
            if (g_menu_model_get_n_items(G_MENU_MODEL(section)) > 0)
                g_menu_append_section(menu, nullptr, G_MENU_MODEL(section));
            g_object_unref(section);
            section = g_menu_new();
        };
        for (const MenuItem& item : submenu.items) {
            if (item.role == MenuRole::separator) {
                close_section();
                continue;
            }
            GMenuItem* entry = g_menu_item_new(item.label.c_str(), item_action(item).c_str());
            if (!item.accelerator.empty())
                g_menu_item_set_attribute(entry, "accel", "s", item.accelerator.c_str());
            g_menu_append_item(section, entry);
            g_object_unref(entry);
        }
        close_section();
        // Releases the fresh, empty section that the last close_section() left behind.
        g_object_unref(section);
        g_menu_append_submenu(root, submenu.title.c_str(), G_MENU_MODEL(menu));
        g_object_unref(menu);
    }
    return root;
}

std::vector<std::string> menu_labels(GMenuModel* model) {
    std::vector<std::string> out;
    labels_of(model, out);
    return out;
}

}  // namespace orvane_studio
