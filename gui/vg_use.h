// The vector layer's lifetime and the lock that serialises every use of it. The layer (and its
// font registry) is process-wide: it is started for the first user, with the built-in font
// "orvane-default" registered, and stopped after the last.
#pragma once

#include <mutex>

namespace orvane::gui {

// Held by every operation that touches the vector layer or a Gui's tree.
std::recursive_mutex& vgLock();

// Number of live users (each Gui, and imageSize while it runs).
int vgUsers();

// One user of the vector layer for its lifetime. Throws std::runtime_error when the layer
// cannot start (the count is then left unchanged).
class VgUser {
public:
    VgUser();
    ~VgUser();
    VgUser(const VgUser&) = delete;
    VgUser& operator=(const VgUser&) = delete;

    // Whether the layer decodes pictures at all: a build without its decoders (ORVANE_VG_CAIRO
    // off) does not, and its pictures load empty.
    bool decodesPictures() const { return decodesPictures_; }

private:
    bool decodesPictures_ = false;
};

// Name under which the built-in font is registered.
inline constexpr const char* kDefaultFont = "orvane-default";

}  // namespace orvane::gui
