/*
 * Guards both directions of the C interface: outgoing texts are checked for NUL bytes, and
 * returned ones are copied, repaired and freed.
 */
#include "studio/src/engine/text.h"

#include "engine/project/utf8_text.h"
#include "studio/cabi/nul_text.h"
#include "studio/cabi/orvane_cabi.h"

namespace orvane_studio::engine {

std::optional<std::string> take_string(char* text) {
    if (!text) return std::nullopt;
    // The destructor runs after the return value is built, so lossyUtf8 reads live memory and the
    // text is released even if it throws.
    struct Release {
        char* text;
        ~Release() { ov_string_free(text); }
    } release{text};
    return orvane::lossyUtf8(text);
}

std::optional<std::string> c_text(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    return std::string(text);
}

std::optional<std::string> nul_error_of(std::string_view json, std::string_view folder) {
    if (auto error = nul_byte_error(json)) return error;
    return nul_byte_error(folder);
}

}  // namespace orvane_studio::engine
