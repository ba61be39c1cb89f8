/*
 * Turns JSON values into checked C++ values and reports a mismatch by throwing through fail. The
 * keyed readers look up their key with member, so an absent key takes the fallback while a present
 * one must have the right type. The array and colour readers take the value itself, with its full
 * path from the caller.
 */
#include "gui/layout_values.h"

#include <cctype>
#include <filesystem>

namespace orvane::gui {

void fail(const std::string& path, const std::string& message) {
    throw ProjectError(path + ": " + message);
}

namespace {

// The pointer refers into `json` and must not outlive it. A key holding null still yields a
// pointer, so the readers can tell null from absent.
const Json* member(const Json& json, const char* key) {
    if (!json.is_object()) return nullptr;
    const auto it = json.find(key);
    return it == json.end() ? nullptr : &*it;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

float num(const Json& json, const char* key, float fallback, const std::string& path) {
    const Json* v = member(json, key);
    if (!v) return fallback;
    if (!v->is_number()) fail(path + "." + key, "must be a number");
    return v->get<float>();
}

bool flag(const Json& json, const char* key, bool fallback, const std::string& path) {
    const Json* v = member(json, key);
    if (!v) return fallback;
    if (!v->is_boolean()) fail(path + "." + key, "must be true or false");
    return v->get<bool>();
}

std::string str(const Json& json, const char* key, const std::string& fallback,
                const std::string& path) {
    const Json* v = member(json, key);
    if (!v) return fallback;
    if (!v->is_string()) fail(path + "." + key, "must be a string");
    return v->get<std::string>();
}

std::vector<float> numbers(const Json& value, size_t count, const std::string& path,
                           const std::string& message) {
    if (!value.is_array() || value.size() != count) fail(path, message);
    std::vector<float> out;
    for (const Json& element : value) {
        if (!element.is_number() && !element.is_boolean()) fail(path, message);
        out.push_back(element.get<float>());
    }
    return out;
}

Color parseColor(const Json& value, const std::string& path) {
    if (!value.is_string()) fail(path, "colour must be a string like \"#ff8800\" or \"#ff880080\"");
    const std::string text = value.get<std::string>();
    if (text == "transparent" || text == "none") return {0, 0, 0, 0};
    const size_t n = text.size();
    // The length check comes first so that the indices read below stay inside the text.
    if ((n != 4 && n != 7 && n != 9) || text[0] != '#')
        fail(path, "invalid colour '" + text + "' (use #rgb, #rrggbb or #rrggbbaa)");
    auto digit = [&](size_t i) {
        const int d = hexDigit(text[i]);
        if (d < 0) fail(path, "invalid colour '" + text + "'");
        return d;
    };
    Color c{0, 0, 0, 255};
    uint8_t* channels[] = {&c.r, &c.g, &c.b, &c.a};
    if (n == 4) {
        // Times 17 doubles the hex digit: the 8 in "#f80" becomes 136, which is 0x88.
        for (size_t i = 0; i < 3; ++i) *channels[i] = static_cast<uint8_t>(digit(1 + i) * 17);
    } else {
        // Seven characters give 3 channels and leave alpha at 255; nine give 4, so a final "80"
        // sets alpha to 8 * 16 + 0 = 128.
        for (size_t i = 0; i < (n - 1) / 2; ++i)
            *channels[i] = static_cast<uint8_t>(digit(1 + 2 * i) * 16 + digit(2 + 2 * i));
    }
    return c;
}

// Only the last suffix counts: "a/B.tar.GZ" gives "gz", while ".png" counts as a bare name and
// gives "".
std::string fileExt(const std::string& file) {
    std::string ext = std::filesystem::path(file).filename().extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    // std::tolower is undefined for negative char values, hence the unsigned cast.
    for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return ext;
}

}  // namespace orvane::gui
