// The pixel size of a picture file, without a Gui: JPEG headers are read directly, every other
// format through the vector layer's picture loaders.
#include <stb_image.h>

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
    if (bytes.size() >= 4 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
        int x = 0, y = 0, channels = 0;
        if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &x, &y, &channels))
            return false;
        w = static_cast<float>(x);
        h = static_cast<float>(y);
        return x > 0 && y > 0;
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
