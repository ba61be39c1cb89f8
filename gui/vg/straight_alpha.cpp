#include "gui/vg/straight_alpha.h"

#include <array>
#include <bit>
#include <cstring>

#include "gui/vg/pixel_format.h"

namespace tvg::detail {

namespace {

// Pixels checked together for the opaque fast path: four words of a vector at a time.
constexpr size_t kBlock = 8;
typedef uint32_t Words __attribute__((vector_size(16)));

// 0xAARRGGBB to the word whose memory bytes are R, G, B, A, and back: on a little-endian machine
// the swap of the red and blue bytes, on a big-endian one a rotation. For one word or a vector.
template <typename T>
inline T swapped(T p) {
    if constexpr (std::endian::native == std::endian::little) {
        return (p & 0xff00ff00u) | ((p >> 16) & 0xffu) | ((p & 0xffu) << 16);
    } else {
        return (p << 8) | (p >> 24);
    }
}
template <typename T>
inline T unswapped(T w) {
    if constexpr (std::endian::native == std::endian::little) {
        return swapped(w);
    } else {
        return (w >> 8) | (w << 24);
    }
}

// When every pixel of the block at p is opaque (all bits of alphaMask set), writes it through
// `convert` and returns true.
template <typename Convert>
inline bool opaqueBlock(uint32_t* p, uint32_t alphaMask, Convert convert) {
    Words a, b;
    std::memcpy(&a, p, sizeof a);
    std::memcpy(&b, p + 4, sizeof b);
    const Words all = a & b;
    if ((all[0] & all[1] & all[2] & all[3] & alphaMask) != alphaMask) return false;
    a = convert(a);
    b = convert(b);
    std::memcpy(p, &a, sizeof a);
    std::memcpy(p + 4, &b, sizeof b);
    return true;
}

// (255 << 16) / a rounded: c * 255 / a as a multiply and a shift.
constexpr std::array<uint32_t, 256> kReciprocals = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t a = 1; a < 256; ++a) t[a] = ((255u << 16) + a / 2) / a;
    return t;
}();

inline uint32_t straightened(uint32_t c, uint32_t a) {
    const uint32_t v = (c * kReciprocals[a] + 0x8000u) >> 16;
    return v > 255 ? 255 : v;
}

}  // namespace

void premultiplyRow(uint32_t* row, size_t count) {
    // Alpha of the straight word is its fourth memory byte.
    const uint32_t alphaMask = std::endian::native == std::endian::little ? 0xff000000u : 0xffu;
    size_t i = 0;
    while (i < count) {
        if (i + kBlock <= count &&
            opaqueBlock(row + i, alphaMask, [](Words w) { return unswapped(w); })) {
            i += kBlock;
            continue;
        }
        const uint32_t p = unswapped(row[i]);
        const uint32_t a = alphaOf(p);
        row[i] = a == 255 ? p : a == 0 ? 0 : premultiplied(a, redOf(p), greenOf(p), blueOf(p));
        ++i;
    }
}

void unpremultiplyRow(uint32_t* row, size_t count) {
    size_t i = 0;
    while (i < count) {
        if (i + kBlock <= count &&
            opaqueBlock(row + i, 0xff000000u, [](Words w) { return swapped(w); })) {
            i += kBlock;
            continue;
        }
        const uint32_t p = row[i];
        const uint32_t a = alphaOf(p);
        if (a == 255) {
            row[i] = swapped(p);
        } else if (a == 0) {
            row[i] = 0;
        } else {
            row[i] = swapped(pack(a, straightened(redOf(p), a), straightened(greenOf(p), a),
                                  straightened(blueOf(p), a)));
        }
        ++i;
    }
}

}  // namespace tvg::detail
