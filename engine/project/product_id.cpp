/*
 * Decides whether an id may name a file, working on plain ASCII bytes so that the locale has no
 * say.
 */
#include "engine/project/product_id.h"

namespace orvane {
namespace {

bool isLetterOrDigit(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

bool isSafeProductId(std::string_view id) {
    // The empty check must come first: front() on an empty view is undefined.
    if (id.empty() || id.size() > kMaxProductIdBytes || !isLetterOrDigit(id.front())) return false;
    if (id.find("..") != std::string_view::npos) return false;
    for (char c : id) {
        if (!isLetterOrDigit(c) && c != '.' && c != '-' && c != '_') return false;
    }
    return true;
}

}  // namespace orvane
