// The system's language as a two-letter code for the native menu.
#pragma once

#include <string>
#include <string_view>

namespace orvane_studio {

// The language in the output of the system's list of preferred languages: the
// first entry written in double quotes, its first two characters lower-cased;
// "en" when the output is not valid UTF-8 or holds no double quote.
std::string parse_system_language(std::string_view output);

// The variables that name the user's language, as the environment holds them
// (null when unset).
struct LocaleEnv {
    const char* language = nullptr;     // LANGUAGE
    const char* lc_all = nullptr;       // LC_ALL
    const char* lc_messages = nullptr;  // LC_MESSAGES
    const char* lang = nullptr;         // LANG
};

// The list of preferred languages as the system tool prints it, made from the
// first set, non-empty variable of LANGUAGE (its first entry), LC_ALL,
// LC_MESSAGES and LANG: `("de")`; the "C" and "POSIX" locales (with any
// suffix) give `("en")`, and nothing set gives `()`.
std::string preferred_languages(const LocaleEnv& env);

// The language of this process's environment; "en" whenever none is known.
std::string system_language();

}  // namespace orvane_studio
