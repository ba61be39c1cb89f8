/*
 * Builds the menu bar as plain data and maps chosen items back to events for the page. app_menu
 * picks a language column from the code and looks each label up by its English text, which serves
 * as the key into the table. A shell for a desktop other than macOS can pass the result through
 * without_mac_items. When one of the studio's own items is chosen, its id goes to on_menu_event,
 * which emits the matching event.
 */
#include "studio/src/main/menu/menu.h"

#include <array>

namespace orvane_studio {
namespace {

using Row = std::array<std::string_view, 5>;

// English, Italian, French, German, Spanish.
constexpr std::array<Row, 20> kLabels = {{
    {"About Orvane Studio", "Informazioni su Orvane Studio", "À propos de Orvane Studio",
     "Über Orvane Studio", "Acerca de Orvane Studio"},
    {"Settings…", "Impostazioni…", "Réglages…", "Einstellungen …", "Ajustes…"},
    {"Services", "Servizi", "Services", "Dienste", "Servicios"},
    {"Hide Orvane Studio", "Nascondi Orvane Studio", "Masquer Orvane Studio",
     "Orvane Studio ausblenden", "Ocultar Orvane Studio"},
    {"Hide Others", "Nascondi altre", "Masquer les autres", "Andere ausblenden", "Ocultar otros"},
    {"Show All", "Mostra tutte", "Tout afficher", "Alle einblenden", "Mostrar todo"},
    {"Quit Orvane Studio", "Esci da Orvane Studio", "Quitter Orvane Studio",
     "Orvane Studio beenden", "Salir de Orvane Studio"},
    {"Edit", "Modifica", "Édition", "Bearbeiten", "Edición"},
    {"Undo", "Annulla", "Annuler", "Widerrufen", "Deshacer"},
    {"Redo", "Ripeti", "Rétablir", "Wiederholen", "Rehacer"},
    {"Cut", "Taglia", "Couper", "Ausschneiden", "Cortar"},
    {"Copy", "Copia", "Copier", "Kopieren", "Copiar"},
    {"Paste", "Incolla", "Coller", "Einsetzen", "Pegar"},
    {"Select All", "Seleziona tutto", "Tout sélectionner", "Alles auswählen", "Seleccionar todo"},
    {"View", "Vista", "Présentation", "Darstellung", "Visualización"},
    {"Enter Full Screen", "Schermo intero", "Passer en mode plein écran",
     "Vollbildmodus aktivieren", "Activar pantalla completa"},
    {"Window", "Finestra", "Fenêtre", "Fenster", "Ventana"},
    {"Minimize", "Riduci", "Placer dans le Dock", "Im Dock ablegen", "Minimizar"},
    {"Zoom", "Ingrandisci", "Réduire/agrandir", "Zoomen", "Zoom"},
    {"Close Window", "Chiudi finestra", "Fermer la fenêtre", "Fenster schließen", "Cerrar ventana"},
}};

}  // namespace

// The whole code is compared, so "de" gives German while "de_DE" and "DE" fall back to English.
MenuLanguage menu_language(std::string_view code) {
    if (code == "it") return MenuLanguage::italian;
    if (code == "fr") return MenuLanguage::french;
    if (code == "de") return MenuLanguage::german;
    if (code == "es") return MenuLanguage::spanish;
    return MenuLanguage::english;
}

// The enum value is the column in the row, so the order of the enum and the order of the columns
// must stay the same. "Undo" in German takes column 3, "Widerrufen". The key must match exactly,
// including the "…" in "Settings…"; otherwise the English text is shown in every language.
std::string menu_label(MenuLanguage language, std::string_view english) {
    for (const Row& row : kLabels)
        if (row[0] == english) return std::string(row[static_cast<std::size_t>(language)]);
    return std::string(english);
}

MenuBar app_menu(std::string_view lang) {
    const MenuLanguage language = menu_language(lang);
    // Leaves the id empty; own items get theirs afterwards. `language` is captured by value, and
    // `english` is both the lookup key and the fallback label.
    auto item = [language](MenuRole role, std::string_view english, std::string accel = {},
                           bool enabled = true) {
        return MenuItem{role, {}, menu_label(language, english), std::move(accel), enabled};
    };
    const MenuItem separator{MenuRole::separator, {}, {}, {}, true};

    MenuItem about = item(MenuRole::own, "About Orvane Studio");
    // Without this id the item would be built and shown, but on_menu_event could not tell which
    // event to emit.
    about.id = kAboutId;
    MenuItem settings = item(MenuRole::own, "Settings…", "<Primary>comma");
    settings.id = kSettingsId;

    // The first title is the application's name and is not looked up; the other titles are
    // translated like the items. The services, hide and show items are passed `false` and so start
    // disabled.
    return {
        {"Orvane Studio",
         {about, separator, settings, separator, item(MenuRole::services, "Services", {}, false),
          separator, item(MenuRole::hide, "Hide Orvane Studio", {}, false),
          item(MenuRole::hide_others, "Hide Others", {}, false),
          item(MenuRole::show_all, "Show All", {}, false), separator,
          item(MenuRole::quit, "Quit Orvane Studio", "<Primary>q")}},
        {menu_label(language, "Edit"),
         {item(MenuRole::undo, "Undo"), item(MenuRole::redo, "Redo"), separator,
          item(MenuRole::cut, "Cut"), item(MenuRole::copy, "Copy"), item(MenuRole::paste, "Paste"),
          item(MenuRole::select_all, "Select All")}},
        {menu_label(language, "View"), {item(MenuRole::fullscreen, "Enter Full Screen")}},
        {menu_label(language, "Window"),
         {item(MenuRole::minimize, "Minimize"), item(MenuRole::zoom, "Zoom"), separator,
          item(MenuRole::close_window, "Close Window")}},
    };
}

// Works on its own copy of the bar and rebuilds each item list in order. The first submenu shrinks
// from eleven entries to five: about, separator, settings, separator, quit.
MenuBar without_mac_items(MenuBar bar) {
    auto mac_only = [](MenuRole role) {
        return role == MenuRole::services || role == MenuRole::hide ||
               role == MenuRole::hide_others || role == MenuRole::show_all;
    };
    for (Submenu& submenu : bar) {
        std::vector<MenuItem> kept;
        for (MenuItem& item : submenu.items) {
            if (mac_only(item.role)) continue;
            // No separator first, last or beside another.
            const bool separator = item.role == MenuRole::separator;
            // Compares with the last item kept, not the last one seen, so separators that become
            // neighbours once the items between them are dropped collapse into one.
            if (separator && (kept.empty() || kept.back().role == MenuRole::separator)) continue;
            kept.push_back(std::move(item));
        }
        // A separator at the end can be recognised only after the whole list has been read. At
        // most one can be there, because doubled ones were skipped above.
        if (!kept.empty() && kept.back().role == MenuRole::separator) kept.pop_back();
        submenu.items = std::move(kept);
    }
    return bar;
}

std::string_view menu_event_name(std::string_view id) {
    // These ids must be the ones app_menu gives its own items; both sides use the same constants
    // to stay in step.
    if (id == kAboutId) return "open-about";
    if (id == kSettingsId) return "open-settings";
    return {};
}

void on_menu_event(Events& events, std::string_view id) {
    const std::string_view event = menu_event_name(id);
    // An empty name means the id has no event, so nothing is emitted for it.
    if (!event.empty()) events.emit(std::string(event), nullptr);
}

}  // namespace orvane_studio
