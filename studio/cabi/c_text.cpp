/*
 * Pairs malloc with free in one library, so text handed to a C caller is released by the same
 * runtime that allocated it.
 */
#include "studio/cabi/c_text.h"

#include <cstdlib>
#include <cstring>

#include "studio/cabi/orvane_cabi.h"

namespace orvane_studio::cabi {

char* copy_text(std::string_view text) noexcept {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (!copy) return nullptr;
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!text.empty()) std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    return copy;
}

}  // namespace orvane_studio::cabi

extern "C" void ov_string_free(char* text) { std::free(text); }
