/*
 * Builds the policy text from fixed directives and two lists of origins, each split at blanks and
 * filtered word by word before it is joined in.
 */
#include "studio/src/main/context/policy.h"

#include <algorithm>

namespace orvane_studio {
namespace {

// "https://host[:port]" with nothing that could end the directive or add a
// keyword: letters, digits, '.', '-', ':' and '[' ']' for an IPv6 address.
bool plain_origin(std::string_view word) {
    std::string_view rest;
    if (word.rfind("https://", 0) == 0)
        rest = word.substr(8);
    else if (word.rfind("http://", 0) == 0)
        rest = word.substr(7);
    else
        return false;
    if (rest.empty()) return false;
    return std::all_of(rest.begin(), rest.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
    });
}

std::string origins(std::string_view list) {
    std::string out;
    std::size_t at = 0;
    while (at < list.size()) {
        // The last word has no blank after it, so npos is capped to the list's size. Two blanks in
        // a row give an empty word, which plain_origin refuses.
        const std::size_t end = std::min(list.find(' ', at), list.size());
        const std::string_view word = list.substr(at, end - at);
        if (plain_origin(word)) {
            // The blank goes in front so that the result can directly follow 'self'.
            out += ' ';
            out += word;
        }
        at = end + 1;
    }
    return out;
}

}  // namespace

std::string page_policy(std::string_view font_service, std::string_view news_pictures) {
    const std::string fonts = origins(font_service);
    const std::string pictures = origins(news_pictures);
    // base-uri, form-action and frame-ancestors must be named, since default-src does not cover
    // them.
    return "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'" + fonts +
           "; font-src 'self'" + fonts + "; img-src 'self' blob: data:" + pictures +
           "; connect-src 'self'; object-src 'none'; frame-src 'none'; child-src 'none'; "
           "worker-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
}

}  // namespace orvane_studio
