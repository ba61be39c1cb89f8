/*
 * Fades a picture in place by a second picture of the same size. Each mask pixel gives a coverage
 * from 0 to 255, from its alpha or luma or the inverse of either, and the content pixel is scaled
 * by it.
 */
#include "gui/vg/masking.h"

#include "gui/vg/pixel_format.h"

namespace tvg::detail {

void applyMask(const PixelView& content, const PixelView& mask, MaskMethod method) {
    for (int y = 0; y < content.height; ++y) {
        // Strides count pixels, not bytes; widening y first keeps the product out of int range
        // limits.
        uint32_t* row = content.pixels + static_cast<ptrdiff_t>(y) * content.stride;
        const uint32_t* mrow = mask.pixels + static_cast<ptrdiff_t>(y) * mask.stride;
        for (int x = 0; x < content.width; ++x) {
            const uint32_t m = mrow[x];
            uint32_t coverage;
            switch (method) {
                case MaskMethod::Alpha:
                    coverage = alphaOf(m);
                    break;
                case MaskMethod::InvAlpha:
                    coverage = 255 - alphaOf(m);
                    break;
                case MaskMethod::Luma:
                    coverage = luma(redOf(m), greenOf(m), blueOf(m));
                    break;
                case MaskMethod::InvLuma:
                    coverage = 255 - luma(redOf(m), greenOf(m), blueOf(m));
                    break;
                // Methods not listed above leave the content as it is.
                default:
                    coverage = 255;
                    break;
            }
            if (coverage != 255) row[x] = scaled(row[x], coverage);
        }
    }
}

}  // namespace tvg::detail
