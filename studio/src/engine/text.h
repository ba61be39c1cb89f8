// Texts between the studio and the C interface: a studio text goes over as a
// NUL-terminated copy (a text holding a NUL byte cannot), and a text the
// interface returns is taken over, repaired as UTF-8 and released.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane_studio::engine {

// Takes over a text the interface returned: none for null; otherwise the text
// with every ill-formed UTF-8 sequence replaced by U+FFFD, and the interface's
// copy released with ov_string_free.
std::optional<std::string> take_string(char* text);

// `text` as a C text, or none when it holds a NUL byte (it would end early).
std::optional<std::string> c_text(std::string_view text);

// The "nul byte found..." error of the project text, else of the folder text;
// none when neither holds a NUL byte.
std::optional<std::string> nul_error_of(std::string_view json, std::string_view folder);

// Runs a load of the C interface, `load(json, folder)` returning an error
// text or null, on C copies of both texts; the NUL-byte error instead when
// either text holds a NUL byte.
template <typename Load>
std::optional<std::string> load_texts(std::string_view json, std::string_view folder, Load&& load) {
    if (auto error = nul_error_of(json, folder)) return error;
    const std::string jsonText(json), folderText(folder);
    return take_string(load(jsonText.c_str(), folderText.c_str()));
}

}  // namespace orvane_studio::engine
