// The pixel size of a picture file, without a Gui, through the vector layer's picture loaders
// (PNG and JPEG sizes come from their headers).
#include <mutex>

#include "engine/project/file_read.h"
#include "gui/gui_impl.h"

namespace orvane::gui {

namespace {
// Pictures larger than this are not probed.
constexpr std::uint64_t kMaxProbeBytes = std::uint64_t{64} << 20;
}  // namespace

bool Gui::imageSize(const std::string& path, float& w, float& h) {
    std::vector<unsigned char> bytes;
    try {
        bytes = readRegularFile(path, kMaxProbeBytes);
    } catch (const std::exception&) {
        return false;
    }
    std::lock_guard lock(vgLock());
    try {
        VgUser user;
        PaintPtr<tvg::Picture> picture(tvg::Picture::gen());
        if (picture->load(reinterpret_cast<const char*>(bytes.data()),
                          static_cast<uint32_t>(bytes.size()), nullptr, nullptr,
                          false) != tvg::Result::Success)
            return false;
        float pw = 0, ph = 0;
        if (picture->size(&pw, &ph) != tvg::Result::Success || pw <= 0 || ph <= 0) return false;
        w = pw;
        h = ph;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace orvane::gui
