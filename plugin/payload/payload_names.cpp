/*
 * Decides whether a payload entry name may be used as a relative path, and turns free text into a
 * file name Windows accepts. payloadNameIsSafe first tests the whole name for NUL, UTF-8 and a
 * root, then goes through it component by component. The byte and device-name tests are shared by
 * that check and by windowsSafeFileName, so both follow one set of rules. All comparisons work on
 * ASCII bytes and do not depend on the locale.
 */
#include "plugin/payload/payload_names.h"

#include <array>

#include "engine/project/utf8_text.h"

namespace orvane::plugin {
namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Only `text` is folded, so `upperCase` must already be in capitals.
bool equalsUpper(std::string_view text, std::string_view upperCase) {
    if (text.size() != upperCase.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (upper(text[i]) != upperCase[i]) return false;
    return true;
}

bool windowsAllowsComponent(std::string_view component) {
    for (char c : component)
        if (windowsRefusesByte(static_cast<unsigned char>(c))) return false;
    if (!component.empty() && (component.back() == '.' || component.back() == ' ')) return false;
    return !isWindowsDeviceName(component);
}

}  // namespace

bool windowsRefusesByte(unsigned char byte) {
    if (byte < 0x20) return true;
    constexpr std::string_view refused = "\\/:<>\"|?*";
    return refused.find(static_cast<char>(byte)) != std::string_view::npos;
}

bool isWindowsDeviceName(std::string_view component) {
    // Only the part before the first dot counts: "nul.tar.gz" is tested as "nul". Without a dot it
    // is the whole component.
    const std::string_view base = component.substr(0, component.find('.'));
    for (std::string_view name : {"CON", "PRN", "AUX", "NUL"})
        if (equalsUpper(base, name)) return true;
    // Exactly one digit from 1 to 9 follows, so "COM0" and "COM10" are not device names here.
    if (base.size() == 4 && base[3] >= '1' && base[3] <= '9')
        return equalsUpper(base.substr(0, 3), "COM") || equalsUpper(base.substr(0, 3), "LPT");
    return false;
}

bool payloadNameIsSafe(std::string_view name, bool windows) {
    if (name.find('\0') != std::string_view::npos) return false;
    if (!isValidUtf8(name)) return false;
    if (!name.empty() && isSeparator(name[0]))
        return false;  // a root, or "\\server", "\\?\", "\\.\"
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        return false;
    if (name.empty()) return true;
    std::size_t at = 0;
    // `<=` also visits the empty component after a trailing "/". Only "/" splits; under the
    // Windows rule a "\" inside a component is refused as a byte.
    while (at <= name.size()) {
        std::size_t end = at;
        while (end < name.size() && name[end] != '/') ++end;
        const std::string_view component = name.substr(at, end - at);
        if (component == "." || component == "..") return false;
        if (windows && !windowsAllowsComponent(component)) return false;
        at = end + 1;
    }
    return true;
}

std::string windowsSafeFileName(std::string_view name) {
    std::string safe(name);
    for (char& c : safe)
        if (windowsRefusesByte(static_cast<unsigned char>(c))) c = '_';
    while (!safe.empty() && (safe.back() == '.' || safe.back() == ' ')) safe.pop_back();
    // Tested after trimming, since "nul." only becomes a device name once its dot is gone. The "_"
    // goes before the first dot, because that part is what counts: "con.txt" becomes "con_.txt".
    if (!safe.empty() && isWindowsDeviceName(safe)) {
        const std::size_t dot = safe.find('.');
        safe.insert(dot == std::string::npos ? safe.size() : dot, "_");
    }
    return safe;
}

}  // namespace orvane::plugin
