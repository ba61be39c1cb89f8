// How closely two pictures of the same size agree: the share of pixels whose red, green and blue
// each lie within a tolerance. Pictures are words of 0xRRGGBB (alpha ignored): what a window shows.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace orvane::gui::testing {

// Straight RGBA bytes in memory (as PNG files hold them) to 0xRRGGBB words.
inline std::vector<uint32_t> rgbWords(const std::vector<uint32_t>& rgbaBytes) {
    std::vector<uint32_t> out(rgbaBytes.size());
    for (size_t i = 0; i < out.size(); ++i) {
        const auto* b = reinterpret_cast<const uint8_t*>(&rgbaBytes[i]);
        out[i] = uint32_t{b[0]} << 16 | uint32_t{b[1]} << 8 | b[2];
    }
    return out;
}

// 0 when the sizes differ.
inline double agreement(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b,
                        int tolerance) {
    if (a.size() != b.size() || a.empty()) return 0;
    size_t same = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        bool ok = true;
        for (int shift : {0, 8, 16}) {
            const int x = static_cast<int>((a[i] >> shift) & 0xff);
            const int y = static_cast<int>((b[i] >> shift) & 0xff);
            ok = ok && std::abs(x - y) <= tolerance;
        }
        same += ok ? 1 : 0;
    }
    return static_cast<double>(same) / static_cast<double>(a.size());
}

}  // namespace orvane::gui::testing
