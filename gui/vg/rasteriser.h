// The seam between the scene graph and the back end that turns it into pixels. A build with cairo
// draws; a build without it has a back end that only clears the target.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "gui/vg/vector_graphics.h"

namespace tvg::detail {

struct RenderTarget {
    uint32_t* buffer = nullptr;
    uint32_t stride = 0;  // pixels
    uint32_t width = 0;
    uint32_t height = 0;
    ColorSpace space = ColorSpace::ARGB8888;
};

// Target sides the back ends accept.
constexpr uint32_t kMaxTargetSide = 16384;
// Row strides (pixels) the back ends accept.
constexpr uint32_t kMaxTargetStride = uint32_t{1} << 24;

using DrawArea = PixelArea;

class Rasteriser {
public:
    virtual ~Rasteriser() = default;
    // Draws the paints, bottom to top, over the target; clears it first when asked.
    virtual Result draw(const std::list<Paint*>& paints, const RenderTarget& target,
                        bool clear) = 0;
    // Clears the areas and draws the paints in them only; the rest of the target keeps its
    // pixels. Each paint's drawn bounds are current. A back end that can't draws it all.
    virtual Result drawAreas(const std::list<Paint*>& paints, const RenderTarget& target,
                             const std::vector<DrawArea>& areas) {
        (void)areas;
        return draw(paints, target, true);
    }
};

std::unique_ptr<Rasteriser> makeRasteriser();

}  // namespace tvg::detail
