/*
 * Decodes an audio file at the requested rate and bundles the samples with a "file:" string made
 * from the path and a readable name from its last component.
 */
#include "studio/src/decode/file_source.h"

#include <string_view>

#include "engine/project/utf8_text.h"

namespace orvane_studio::decode {

std::string display_name(const std::string& path) {
    // Components split at '/', with empty ones and "." left out, as paths
    // are normalised when read component by component.
    std::string_view rest = path;
    std::string_view last;
    bool any = false;
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        if (!part.empty() && part != ".") {
            // Later components overwrite earlier ones, so "/kits/snare.wav/./" ends with
            // "snare.wav".
            last = part;
            any = true;
        }
        // Without this exit, npos + 1 would wrap to 0 and the loop would never end.
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    // "/", "." and "kits/.." name no file, so the whole path is shown.
    if (!any || last == "..") return orvane::lossyUtf8(path);
    return orvane::lossyUtf8(last);
}

FileSourceResult load_file_source(const std::string& path, float rate) {
    DecodeResult decoded = decode_file(path, rate);
    if (!decoded.ok()) return FileSourceResult{{}, std::move(decoded.error)};
    return FileSourceResult{
        FileSource{"file:" + path, display_name(path), std::move(decoded.audio)}, {}};
}

}  // namespace orvane_studio::decode
