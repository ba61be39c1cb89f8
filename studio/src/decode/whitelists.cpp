/*
 * Looks a name up in a comma-separated list, comparing whole entries from the front, so "mp3" does
 * not match "mp3float".
 */
#include "studio/src/decode/whitelists.h"

namespace orvane_studio::decode::detail {

bool listed(std::string_view name, std::string_view list) {
    while (!list.empty()) {
        const auto comma = list.find(',');
        // Without a comma, npos makes substr take the whole rest, which is the last entry.
        if (list.substr(0, comma) == name) return true;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

}  // namespace orvane_studio::decode::detail
