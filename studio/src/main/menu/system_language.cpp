/*
 * Works out the user's language from the locale variables of the environment. system_language
 * reads them, preferred_languages reduces the first usable one to a quoted entry such as ("it"),
 * and parse_system_language takes the language code back out of that text. With no variable set,
 * the text between them is () and the result is "en".
 */
#include "studio/src/main/menu/system_language.h"

#include <glib.h>

#include <cstdlib>
#include <memory>

namespace orvane_studio {
namespace {

// The locale part before its territory, code set and modifier: "de" of "de_DE.UTF-8@euro".
std::string_view language_part(std::string_view locale) {
    return locale.substr(0, locale.find_first_of("_.@"));
}

}  // namespace

std::string parse_system_language(std::string_view output) {
    // Must come first: g_utf8_next_char below relies on valid UTF-8 to step over whole characters.
    if (!g_utf8_validate(output.data(), static_cast<gssize>(output.size()), nullptr)) return "en";
    const auto quote = output.find('"');
    if (quote == std::string_view::npos) return "en";
    const auto end = output.find('"', quote + 1);
    const std::string_view entry = output.substr(
        quote + 1, end == std::string_view::npos ? std::string_view::npos : end - quote - 1);
    // The first two whole characters, lower-cased as Unicode does.
    const char* cut = entry.data();
    const char* stop = entry.data() + entry.size();
    for (int n = 0; n < 2 && cut < stop; ++n) cut = g_utf8_next_char(cut);
    const std::unique_ptr<gchar, decltype(&g_free)> lower(
        g_utf8_strdown(entry.data(), cut - entry.data()), &g_free);
    return lower.get();
}

std::string preferred_languages(const LocaleEnv& env) {
    std::string_view chosen;
    for (const char* value : {env.language, env.lc_all, env.lc_messages, env.lang}) {
        if (value == nullptr || *value == '\0') continue;
        chosen = value;
        break;
    }
    // The pointer comparison tells whether the value came from LANGUAGE, which may hold a list:
    // "de:fr" becomes "de".
    if (chosen.data() == env.language && !chosen.empty())
        chosen = chosen.substr(0, chosen.find(':'));
    if (chosen.empty()) return "()";
    std::string_view language = language_part(chosen);
    // Compared after the suffix is cut, so "C.UTF-8" also becomes "en".
    if (language == "C" || language == "POSIX") language = "en";
    return "(\"" + std::string(language) + "\")";
}

std::string system_language() {
    LocaleEnv env{std::getenv("LANGUAGE"), std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                  std::getenv("LANG")};
    return parse_system_language(preferred_languages(env));
}

}  // namespace orvane_studio
