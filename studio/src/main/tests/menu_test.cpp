// The menu's labels in each language, its fixed parts, and the system
// language read from the preferred-languages list and the locale variables.
#include "studio/src/main/menu/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "studio/src/main/menu/system_language.h"

namespace orvane_studio {
namespace {

// Walks the submenus in order and returns the first item whose role and id both match. The default
// empty id fits items known by role alone, such as quit. The pointer leads into the bar passed in,
// so the caller must keep that bar in a variable while it uses the item.
const MenuItem* find_item(const MenuBar& bar, MenuRole role, std::string_view id = {}) {
    for (const Submenu& submenu : bar)
        for (const MenuItem& item : submenu.items)
            if (item.role == role && item.id == id) return &item;
    return nullptr;
}

// A language is matched by its exact lower-case code: "DE", "english", "zh" and the empty string
// get the English labels, while "de" gets the German ones.
TEST(Menu, LabelsInEachLanguage) {
    struct Case {
        const char* lang;
        MenuRole role;
        const char* id;
        const char* label;
    };
    const Case cases[] = {
        {"it", MenuRole::own, "about", "Informazioni su Orvane Studio"},
        {"it", MenuRole::own, "settings", "Impostazioni…"},
        {"fr", MenuRole::own, "about", "À propos de Orvane Studio"},
        {"de", MenuRole::own, "settings", "Einstellungen \u2026"},
        {"de", MenuRole::quit, "", "Orvane Studio beenden"},
        {"es", MenuRole::quit, "", "Salir de Orvane Studio"},
        {"en", MenuRole::own, "settings", "Settings…"},
        {"DE", MenuRole::quit, "", "Quit Orvane Studio"},
        {"english", MenuRole::own, "about", "About Orvane Studio"},
        {"zh", MenuRole::select_all, "", "Select All"},
        {"", MenuRole::close_window, "", "Close Window"},
        {"de", MenuRole::close_window, "", "Fenster schließen"},
    };
    for (const Case& c : cases) {
        const MenuBar bar = app_menu(c.lang);
        const MenuItem* item = find_item(bar, c.role, c.id);
        // Stops the test here if the item is missing, because the next check dereferences the
        // pointer.
        ASSERT_NE(item, nullptr) << c.lang << " " << c.id;
        EXPECT_EQ(item->label, c.label) << c.lang;
    }
}

// Translation may change words but not the layout, so positions, ids, shortcuts and item counts
// must be the same in each language. "xx" stands for a code with no translation and must give the
// same structure.
TEST(Menu, FixedPartsInEveryLanguage) {
    for (const char* lang : {"en", "it", "fr", "de", "es", "xx"}) {
        const MenuBar bar = app_menu(lang);
        // The two size checks on the bar and its first menu are fatal because the lines below
        // index straight into them, up to item 10.
        ASSERT_EQ(bar.size(), 4u);
        EXPECT_EQ(bar[0].title, "Orvane Studio") << lang;
        ASSERT_EQ(bar[0].items.size(), 11u);
        EXPECT_EQ(bar[0].items[0].id, "about");
        EXPECT_EQ(bar[0].items[2].id, "settings");
        EXPECT_EQ(bar[0].items[2].accelerator, "<Primary>comma") << lang;
        EXPECT_EQ(bar[0].items[10].role, MenuRole::quit);
        EXPECT_EQ(bar[0].items[10].accelerator, "<Primary>q");
        for (const std::size_t i : {4, 6, 7, 8}) EXPECT_FALSE(bar[0].items[i].enabled) << i;
        EXPECT_EQ(bar[1].items.size(), 7u);
        EXPECT_EQ(bar[2].items.size(), 1u);
        EXPECT_EQ(bar[3].items.size(), 4u);
    }
    // Submenu titles are translated too, unlike the first one, which stays the product name.
    EXPECT_EQ(app_menu("it")[1].title, "Modifica");
    EXPECT_EQ(app_menu("fr")[3].title, "Fenêtre");
}

// The first menu shrinks from eleven items to five and the order of the rest is kept, so quit
// moves from index 10 to index 4. The last checks show that the labels stay translated and that
// the menus at index 1 and 3 lose nothing.
TEST(Menu, OtherDesktopsLeaveOutTheMacOnlyItems) {
    const MenuBar bar = without_mac_items(app_menu("de"));
    ASSERT_EQ(bar.size(), 4u);
    std::vector<MenuRole> roles;
    for (const MenuItem& item : bar[0].items) roles.push_back(item.role);
    EXPECT_EQ(roles, (std::vector<MenuRole>{MenuRole::own, MenuRole::separator, MenuRole::own,
                                            MenuRole::separator, MenuRole::quit}));
    EXPECT_EQ(bar[0].items[4].label, "Orvane Studio beenden");
    EXPECT_EQ(bar[1].items.size(), 7u);
    EXPECT_EQ(bar[3].items.size(), 4u);
}

// The lookup is by exact English text. "Copy" becomes "Copiar" in Spanish, but "copy" differs in
// case, finds no entry and comes back unchanged, as does "Export".
TEST(Menu, LabelOutsideTheTableIsItself) {
    EXPECT_EQ(menu_label(MenuLanguage::german, "Export"), "Export");
    EXPECT_EQ(menu_label(MenuLanguage::italian, "copy"), "copy");
    EXPECT_EQ(menu_label(MenuLanguage::spanish, "Copy"), "Copiar");
}

// An empty name means that the item sends no event to the page. Ids are compared with their case,
// so "About" counts as unknown.
TEST(Menu, OnlyAboutAndSettingsSendEvents) {
    EXPECT_EQ(menu_event_name("about"), "open-about");
    EXPECT_EQ(menu_event_name("settings"), "open-settings");
    for (const char* id : {"quit", "undo", "copy", "", "About"}) EXPECT_EQ(menu_event_name(id), "");
}

// The first quoted entry decides, cut to two characters and put in lower case: "zh-Hans" gives
// "zh". Characters are counted, not bytes, so an accented capital followed by S keeps both. An
// empty first entry gives an empty code and does not fall through to "de". No quotes, invalid
// UTF-8 or a zero byte give "en", while a missing end quote still gives "fr". The explicit length
// 7 keeps the zero byte, where a plain literal would end.
TEST(SystemLanguage, ParsesTheToolsOutput) {
    struct Case {
        std::string output;
        const char* code;
    };
    const Case cases[] = {
        {"(\n    \"zh-Hans\",\n    \"en\"\n)", "zh"},
        {"(en)", "en"},
        {"(\"\", \"de\")", ""},
        {"(\"\xff\xfe\")", "en"},
        {"(\"\xc3\x89S\")", "\xc3\xa9s"},
        {"(\"d\")", "d"},
        {"(\"it-IT\")", "it"},
        {"(\"fr", "fr"},
        {std::string("(\"d\0e\")", 7), "en"},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_system_language(c.output), c.code) << c.output;
}

// Values are tried in field order and null or empty ones are passed over, so the fourth row
// reaches "es_ES.UTF-8". The first one that is set decides even when it names no language:
// "C.UTF-8" gives "en" although "fr_FR" follows. In the first field a colon separates languages,
// and ":de" gives "en" because its first entry is empty.
TEST(SystemLanguage, FromTheLocaleVariables) {
    struct Case {
        LocaleEnv env;
        const char* code;
    };
    const Case cases[] = {
        {{"de_DE:en", nullptr, nullptr, "it_IT.UTF-8"}, "de"},
        {{nullptr, nullptr, nullptr, "it_IT.UTF-8"}, "it"},
        {{nullptr, "C.UTF-8", nullptr, "fr_FR"}, "en"},
        {{"", "", "es_ES.UTF-8", "fr_FR"}, "es"},
        {{nullptr, "POSIX", nullptr, nullptr}, "en"},
        {{nullptr, nullptr, nullptr, "C"}, "en"},
        {{":de", nullptr, nullptr, "fr_FR"}, "en"},
        {{nullptr, nullptr, nullptr, nullptr}, "en"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse_system_language(preferred_languages(c.env)), c.code)
            << (c.env.lang ? c.env.lang : "-");
}

}  // namespace
}  // namespace orvane_studio
