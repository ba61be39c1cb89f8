// A GUI preview frame for a page that keeps the picture it drew last: the
// parts of the frame that changed since then, each with its place, so that a
// small change (a knob turning) crosses to the page as a few small pictures
// instead of the whole frame.
//
// The answer, in 32-bit little-endian words: the serial of this frame (which
// the page hands back to ask for what changed since it), the number of areas
// n, then per area x, y, width, height in pixels of the frame; after the
// words, each area's pixels in that order, rows top to bottom, each pixel
// red, green, blue, alpha (not premultiplied). A whole frame is one area
// from (0, 0) of the frame's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "studio/cabi/orvane_cabi.h"

namespace orvane_studio::gui {

struct FrameArea {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

// Most areas a patch carries; a render that changed more places goes whole.
inline constexpr int kMostPatchAreas = 16;

// Where the last render of `gui` at width x height changed its pixels, held
// inside the frame: empty when nothing changed; the whole frame when the GUI
// cannot say, names too many areas, or the areas cover half the frame or
// more (a patch would save little).
std::vector<FrameArea> changed_areas(ov_gui* gui, int width, int height);

// The answer for `areas` of the width x height RGBA frame `pixels`.
std::vector<std::uint8_t> frame_patch(const std::uint8_t* pixels, int width, std::uint32_t serial,
                                      const std::vector<FrameArea>& areas);

}  // namespace orvane_studio::gui
