/*
 * Turns the boxes a GUI reports as changed into areas of the frame, and packs such areas with
 * their pixels into one buffer. changed_areas clips its list to the frame, and frame_patch relies
 * on that: it copies rows without a bounds check, so areas and pixels must belong to the same
 * frame size.
 */
#include "studio/src/gui/frame_patch.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace orvane_studio::gui {
namespace {

// Shifts put the lowest byte first on a machine of any byte order: 0x01020304 is written as 04 03
// 02 01.
void put_word(std::uint8_t* at, std::uint32_t word) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(word >> (8 * i));
}

}  // namespace

std::vector<FrameArea> changed_areas(ov_gui* gui, int width, int height) {
    const std::vector<FrameArea> whole{{0, 0, width, height}};
    std::array<std::int32_t, 4 * kMostPatchAreas> boxes{};
    const int count = ov_gui_changed_areas(gui, boxes.data(), kMostPatchAreas);
    if (count < 0 || count > kMostPatchAreas) return whole;
    std::vector<FrameArea> areas;
    std::int64_t covered = 0;
    for (int i = 0; i < count; ++i) {
        const std::int32_t* box = &boxes[static_cast<std::size_t>(4 * i)];
        // Held inside the frame, in 64 bits: the GUI's boxes are not trusted to fit.
        const std::int64_t x0 = std::clamp<std::int64_t>(box[0], 0, width);
        const std::int64_t y0 = std::clamp<std::int64_t>(box[1], 0, height);
        // The far edge is clamped, not the width, so only the visible part remains: at frame width
        // 100, a box at -5 of width 20 gives x0 = 0 and x1 = 15.
        const std::int64_t x1 = std::clamp<std::int64_t>(std::int64_t{box[0]} + box[2], 0, width);
        const std::int64_t y1 = std::clamp<std::int64_t>(std::int64_t{box[1]} + box[3], 0, height);
        if (x1 <= x0 || y1 <= y0) continue;
        covered += (x1 - x0) * (y1 - y0);
        areas.push_back({static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
                         static_cast<int>(y1 - y0)});
    }
    // Overlapping boxes count twice here. A 200 x 100 frame has 20000 pixels, so 10000 covered
    // ones already send it whole.
    if (covered * 2 >= std::int64_t{width} * height) return whole;
    return areas;
}

std::vector<std::uint8_t> frame_patch(const std::uint8_t* pixels, int width, std::uint32_t serial,
                                      const std::vector<FrameArea>& areas) {
    // Two words lead, then four per area: a single 10 x 5 area takes 24 bytes of words and 200 of
    // pixels.
    std::size_t size = 4 * (2 + 4 * areas.size());
    for (const FrameArea& a : areas) size += std::size_t{4} * a.w * a.h;
    std::vector<std::uint8_t> out(size);
    std::uint8_t* at = out.data();
    put_word(at, serial);
    put_word(at + 4, static_cast<std::uint32_t>(areas.size()));
    at += 8;
    for (const FrameArea& a : areas) {
        for (const int word : {a.x, a.y, a.w, a.h}) {
            put_word(at, static_cast<std::uint32_t>(word));
            at += 4;
        }
    }
    const std::size_t row = std::size_t{4} * width;
    for (const FrameArea& a : areas) {
        const std::size_t span = std::size_t{4} * a.w;
        const std::uint8_t* from = pixels + row * a.y + std::size_t{4} * a.x;
        // The source steps by a frame row, the target by an area row, so the pixels are packed
        // without gaps.
        for (int y = 0; y < a.h; ++y, from += row, at += span) std::memcpy(at, from, span);
    }
    return out;
}

}  // namespace orvane_studio::gui
