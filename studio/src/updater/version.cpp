/*
 * Turns version text into a Version and ranks two of them. Parsing cuts the text from the back,
 * first the build part, then the pre-release, then the three core numbers, and gives none as soon
 * as one piece is malformed. The comparison relies on what parsing enforces, above all that
 * numeric identifiers carry no leading zeros.
 */
#include "studio/src/updater/version.h"

#include <algorithm>
#include <charconv>
#include <tuple>
#include <utility>

namespace orvane_studio::updater {
namespace {

bool all_digits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A numeric part: digits without a leading zero, within 64 bits.
std::optional<std::uint64_t> number(std::string_view text) {
    if (!all_digits(text) || (text.size() > 1 && text[0] == '0')) return std::nullopt;
    std::uint64_t value = 0;
    // A value past 64 bits, such as 18446744073709551616, comes back as an error here, so it is
    // refused instead of wrapping.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

bool identifier_char(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// Splits `text` at dots into identifiers of [0-9A-Za-z-]; none when one is empty.
std::optional<std::vector<std::string>> identifiers(std::string_view text) {
    std::vector<std::string> parts;
    while (true) {
        const std::size_t dot = text.find('.');
        const std::string_view part = text.substr(0, dot);
        // An empty text, a doubled dot or a trailing dot all end up here as an empty part, so
        // "1.0.0-" and "1..2" are refused.
        if (part.empty() || !std::all_of(part.begin(), part.end(), identifier_char))
            return std::nullopt;
        parts.emplace_back(part);
        if (dot == std::string_view::npos) return parts;
        text.remove_prefix(dot + 1);
    }
}

}  // namespace

std::optional<Version> Version::parse(std::string_view text) {
    // The build part must go first because it may hold hyphens: in "1.0.0+a-b" the dash would
    // otherwise be taken for the start of a pre-release.
    if (const std::size_t plus = text.find('+'); plus != std::string_view::npos) {
        if (!identifiers(text.substr(plus + 1))) return std::nullopt;
        text = text.substr(0, plus);
    }
    Version version;
    // Only the first dash separates, so "1.0.0-a-b" keeps "a-b" as one identifier.
    if (const std::size_t dash = text.find('-'); dash != std::string_view::npos) {
        auto pre = identifiers(text.substr(dash + 1));
        if (!pre) return std::nullopt;
        // Digit-only identifiers must pass number(), which refuses "01"; mixed ones such as "0a"
        // are left alone.
        for (const std::string& part : *pre)
            if (all_digits(part) && !number(part)) return std::nullopt;
        version.pre_release = std::move(*pre);
        text = text.substr(0, dash);
    }
    auto core = identifiers(text);
    if (!core || core->size() != 3) return std::nullopt;
    const auto major = number((*core)[0]), minor = number((*core)[1]), patch = number((*core)[2]);
    if (!major || !minor || !patch) return std::nullopt;
    version.major = *major;
    version.minor = *minor;
    version.patch = *patch;
    return version;
}

std::strong_ordering operator<=>(const Version& a, const Version& b) {
    if (const auto order =
            std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch);
        order != 0)
        return order;
    // A release sorts above every pre-release of it.
    if (a.pre_release.empty() || b.pre_release.empty())
        return a.pre_release.empty() <=> b.pre_release.empty();
    // Both have identifiers from here on; the first differing pair decides.
    const std::size_t common = std::min(a.pre_release.size(), b.pre_release.size());
    for (std::size_t i = 0; i < common; ++i) {
        const std::string& x = a.pre_release[i];
        const std::string& y = b.pre_release[i];
        // For "beta.9" against "beta.10" the lengths 1 and 2 settle it, where plain text order
        // would put "10" first.
        const bool x_number = all_digits(x), y_number = all_digits(y);
        if (x_number && y_number) {
            // Numbers without leading zeros: the longer is larger.
            if (const auto order = std::make_pair(x.size(), std::string_view(x)) <=>
                                   std::make_pair(y.size(), std::string_view(y));
                order != 0)
                return order;
        } else if (x_number != y_number) {
            // Numeric identifiers sort below alphanumeric ones.
            return x_number ? std::strong_ordering::less : std::strong_ordering::greater;
        } else if (const int order = x.compare(y); order != 0) {
            // Text compares by character code, so "Beta" sorts below "alpha".
            return order <=> 0;
        }
    }
    // With all shared identifiers equal, the longer list is larger: "beta" sorts below "beta.2".
    return a.pre_release.size() <=> b.pre_release.size();
}

}  // namespace orvane_studio::updater
