// The back end of a build without cairo: it clears the target when asked and draws nothing, so
// a frame with paints reports "unsupported".
#include <algorithm>

#include "gui/vg/rasteriser.h"

namespace tvg::detail {

namespace {

class ClearRasteriser final : public Rasteriser {
public:
    Result draw(const std::list<Paint*>& paints, const RenderTarget& target, bool clear) override {
        if (clear) {
            for (uint32_t y = 0; y < target.height; ++y)
                std::fill_n(target.buffer + static_cast<size_t>(y) * target.stride, target.width,
                            0u);
        }
        return paints.empty() ? Result::Success : Result::NonSupport;
    }
};

}  // namespace

std::unique_ptr<Rasteriser> makeRasteriser() { return std::make_unique<ClearRasteriser>(); }

}  // namespace tvg::detail
