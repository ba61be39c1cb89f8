#include "gui/vg_use.h"

#include <cstdint>
#include <stdexcept>

#include "gui/vg/vector_graphics.h"

namespace orvane::gui {

namespace detail {
// The bytes of Barlow Medium, generated at build time from the font file.
extern const unsigned char kDefaultFontData[];
extern const unsigned kDefaultFontData_size;
}  // namespace detail

namespace {
std::mutex gTvgMutex;  // guards gTvgUsers; taken inside vgLock(), never the other way round
int gTvgUsers = 0;
}  // namespace

std::recursive_mutex& vgLock() {
    static std::recursive_mutex gTvgUse;
    return gTvgUse;
}

int vgUsers() {
    std::lock_guard lock(gTvgMutex);
    return gTvgUsers;
}

VgUser::VgUser() {
    std::lock_guard lock(gTvgMutex);
    if (gTvgUsers == 0) {
        if (tvg::Initializer::init(0) != tvg::Result::Success)
            throw std::runtime_error("the vector graphics engine cannot start");
        const auto* data = reinterpret_cast<const char*>(detail::kDefaultFontData);
        // A vector layer built without fonts (NonSupport) draws no text; the
        // rest of the GUI works without the font.
        const tvg::Result font =
            tvg::Text::load(kDefaultFont, data, detail::kDefaultFontData_size, "ttf", false);
        if (font != tvg::Result::Success && font != tvg::Result::NonSupport) {
            tvg::Initializer::term();
            throw std::runtime_error("the built-in font cannot be loaded");
        }
    }
    ++gTvgUsers;
    // Such a build answers "unsupported" even for raw pixels.
    tvg::Picture* probe = tvg::Picture::gen();
    const uint32_t pixel = 0xff000000u;
    decodesPictures_ = probe && probe->load(&pixel, 1, 1, tvg::ColorSpace::ARGB8888, true) !=
                                    tvg::Result::NonSupport;
    tvg::Paint::rel(probe);
}

VgUser::~VgUser() {
    std::lock_guard lock(gTvgMutex);
    if (--gTvgUsers == 0) tvg::Initializer::term();
}

}  // namespace orvane::gui
