/*
 * Picks the decoder for a block of bytes. A known hint is binding: if its decoder refuses the
 * data, no other is tried. Any other hint leads to the content itself being tested.
 */
#include "gui/vg/picture_loader.h"

namespace tvg::detail {

bool picturesSupported() { return true; }

std::shared_ptr<PictureLoader> loadPicture(std::string_view type, const uint8_t* data, size_t size,
                                           const std::string& resourceDir) {
    if (!data || size == 0) return nullptr;
    if (type == "png") return loadPng(data, size);
    if (type == "jpg" || type == "jpeg") return loadJpg(data, size);
    if (type == "svg") return loadSvg(data, size, resourceDir);
    if (type == "lottie+json" || type == "lottie" || type == "json")
        return loadLottie(data, size, resourceDir);
    // Without a known hint: the binary formats check their signatures; SVG is XML, Lottie JSON.
    if (auto png = loadPng(data, size)) return png;
    if (auto jpg = loadJpg(data, size)) return jpg;
    // Leading white space is legal in JSON, so it is skipped before looking for the brace.
    // Whatever does not start with one is left to the SVG loader to accept or refuse.
    size_t first = 0;
    while (first < size && (data[first] == ' ' || data[first] == '\t' || data[first] == '\r' ||
                            data[first] == '\n'))
        ++first;
    if (first < size && data[first] == '{') return loadLottie(data, size, resourceDir);
    return loadSvg(data, size, resourceDir);
}

}  // namespace tvg::detail
