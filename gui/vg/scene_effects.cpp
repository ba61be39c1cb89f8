#include "gui/vg/scene_effects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "gui/vg/path.h"
#include "gui/vg/pixel_format.h"

namespace tvg::detail {

namespace {

// Keeps blur windows and shadow offsets (and with them the layers they need) bounded.
constexpr double kMaxDeviceSigma = 512;
constexpr double kMaxDeviceDistance = 2048;

double deviceSigma(const EffectSpec& e, const Matrix& world) {
    return std::clamp(e.sigma * rowScale(world), 0.0, kMaxDeviceSigma);
}

int passesFor(int quality) {
    if (quality >= 67) return 3;
    if (quality >= 34) return 2;
    return 1;
}

// Box widths (odd) whose successive passes approximate a Gaussian of the given sigma.
std::vector<int> boxWidths(double sigma, int passes) {
    std::vector<int> widths(passes, 1);
    if (sigma < 0.3) return widths;
    const double ideal = std::sqrt(12.0 * sigma * sigma / passes + 1.0);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0) --lower;
    lower = std::max(lower, 1);
    const int upper = lower + 2;
    const double mIdeal =
        (12.0 * sigma * sigma - passes * lower * lower - 4.0 * passes * lower - 3.0 * passes) /
        (-4.0 * lower - 4.0);
    const long m = std::lround(mIdeal);
    for (int i = 0; i < passes; ++i) widths[i] = i < m ? lower : upper;
    return widths;
}

int blurSpread(double sigma, int quality) {
    int spread = 0;
    for (int w : boxWidths(sigma, passesFor(quality))) spread += w / 2;
    return spread;
}

// Position i of a line of `count` pixels: beyond the ends the edge repeats, or the line wraps.
int sourceIndex(int i, int count, bool wrap) {
    if (i >= 0 && i < count) return i;
    if (wrap) return ((i % count) + count) % count;
    return i < 0 ? 0 : count - 1;
}

float scaleOf(int r) { return 1.0f / static_cast<float>(2 * r + 1); }

// The rounded average of a window's sum; scale is 1 / window. Sums stay below 2^24, exact as
// floats.
inline uint8_t average(int32_t sum, float scale) {
    return static_cast<uint8_t>(static_cast<int32_t>(static_cast<float>(sum) * scale + 0.5f));
}

// The box passes work on bytes: a row of premultiplied pixels is four interleaved lines, one per
// channel, all treated alike. The loops are flat so that the compiler can vectorise them; the
// horizontal passes run as vertical passes over the transposed pixels.

// Writes from's pixels to `to` with rows and columns swapped (to is from.height wide).
void transpose(const PixelView& from, const PixelView& to) {
    constexpr int kBlock = 16;  // keeps both sides of a block in the cache
    for (int y0 = 0; y0 < from.height; y0 += kBlock) {
        const int y1 = std::min(y0 + kBlock, from.height);
        for (int x0 = 0; x0 < from.width; x0 += kBlock) {
            const int x1 = std::min(x0 + kBlock, from.width);
            for (int y = y0; y < y1; ++y) {
                const uint32_t* in = from.pixels + static_cast<ptrdiff_t>(y) * from.stride;
                for (int x = x0; x < x1; ++x)
                    to.pixels[static_cast<ptrdiff_t>(x) * to.stride + y] = in[x];
            }
        }
    }
}

// One vertical pass of radius r, row by row with running sums per column and channel.
void boxColumns(const PixelView& v, int r, bool wrap, std::vector<uint8_t>& copy,
                std::vector<int32_t>& running) {
    const int h = v.height;
    const size_t rowBytes = 4 * static_cast<size_t>(v.width);
    copy.resize(rowBytes * h);
    for (int y = 0; y < h; ++y)
        std::memcpy(copy.data() + rowBytes * y, v.pixels + static_cast<ptrdiff_t>(y) * v.stride,
                    rowBytes);
    auto sourceRow = [&](int y) -> const uint8_t* {
        return copy.data() + rowBytes * sourceIndex(y, h, wrap);
    };
    running.assign(rowBytes, 0);
    int32_t* __restrict sums = running.data();
    for (int k = -r; k <= r; ++k) {
        const uint8_t* __restrict src = sourceRow(k);
        for (size_t i = 0; i < rowBytes; ++i) sums[i] += src[i];
    }
    const float scale = scaleOf(r);
    for (int y = 0; y < h; ++y) {
        auto* __restrict out =
            reinterpret_cast<uint8_t*>(v.pixels + static_cast<ptrdiff_t>(y) * v.stride);
        for (size_t i = 0; i < rowBytes; ++i) out[i] = average(sums[i], scale);
        if (y + 1 == h) break;
        const uint8_t* __restrict leaving = sourceRow(y - r);
        const uint8_t* __restrict entering = sourceRow(y + r + 1);
        for (size_t i = 0; i < rowBytes; ++i) sums[i] += entering[i] - leaving[i];
    }
}

// Box passes along each axis approximate the Gaussian.
void boxBlur(const PixelView& v, double sigma, int direction, bool wrap, int quality,
             EffectScratch& scratch) {
    const std::vector<int> widths = boxWidths(sigma, passesFor(quality));
    if (direction != 1) {
        for (int width : widths)
            if (width > 1) boxColumns(v, width / 2, wrap, scratch.bytes, scratch.sums);
    }
    if (direction != 2) {
        scratch.transposed.resize(static_cast<size_t>(v.width) * v.height);
        const PixelView t{scratch.transposed.data(), v.height, v.width, v.height};
        transpose(v, t);
        for (int width : widths)
            if (width > 1) boxColumns(t, width / 2, wrap, scratch.bytes, scratch.sums);
        transpose(t, v);
    }
}

// Each pixel of `half` (half as wide and high, rounded up) is the mean of a 2 x 2 block of v.
void halve(const PixelView& v, const PixelView& half) {
    for (int y = 0; y < half.height; ++y) {
        const uint32_t* row0 = v.pixels + static_cast<ptrdiff_t>(2 * y) * v.stride;
        const uint32_t* row1 =
            v.pixels + static_cast<ptrdiff_t>(std::min(2 * y + 1, v.height - 1)) * v.stride;
        uint32_t* out = half.pixels + static_cast<ptrdiff_t>(y) * half.stride;
        for (int x = 0; x < half.width; ++x) {
            const int x0 = 2 * x, x1 = std::min(2 * x + 1, v.width - 1);
            const uint32_t p[4] = {row0[x0], row0[x1], row1[x0], row1[x1]};
            uint32_t sum[4] = {0, 0, 0, 0};
            for (uint32_t q : p) {
                sum[0] += alphaOf(q), sum[1] += redOf(q), sum[2] += greenOf(q), sum[3] += blueOf(q);
            }
            out[x] = pack((sum[0] + 2) / 4, (sum[1] + 2) / 4, (sum[2] + 2) / 4, (sum[3] + 2) / 4);
        }
    }
}

// Bilinear interpolation of `half` back over v; pixel centres line up, edges repeat.
void doubleUp(const PixelView& half, const PixelView& v) {
    for (int y = 0; y < v.height; ++y) {
        const float fy =
            std::clamp((y + 0.5f) * 0.5f - 0.5f, 0.0f, static_cast<float>(half.height - 1));
        const int y0 = static_cast<int>(fy), y1 = std::min(y0 + 1, half.height - 1);
        const auto wy = static_cast<uint32_t>((fy - y0) * 256 + 0.5f);
        const uint32_t* row0 = half.pixels + static_cast<ptrdiff_t>(y0) * half.stride;
        const uint32_t* row1 = half.pixels + static_cast<ptrdiff_t>(y1) * half.stride;
        uint32_t* out = v.pixels + static_cast<ptrdiff_t>(y) * v.stride;
        for (int x = 0; x < v.width; ++x) {
            const float fx =
                std::clamp((x + 0.5f) * 0.5f - 0.5f, 0.0f, static_cast<float>(half.width - 1));
            const int x0 = static_cast<int>(fx), x1 = std::min(x0 + 1, half.width - 1);
            const auto wx = static_cast<uint32_t>((fx - x0) * 256 + 0.5f);
            uint32_t result = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                auto at = [shift](uint32_t p) { return (p >> shift) & 0xff; };
                const uint32_t top = at(row0[x0]) * (256 - wx) + at(row0[x1]) * wx;
                const uint32_t bottom = at(row1[x0]) * (256 - wx) + at(row1[x1]) * wx;
                result |= ((top * (256 - wy) + bottom * wy + (1u << 15)) >> 16) << shift;
            }
            out[x] = result;
        }
    }
}

// Large blurs in both directions run at half resolution, at a quarter of the work: halving
// (a 2-pixel box) and bilinear doubling (a 2-pixel tent) add variances of 1/4 and 2/3 pixel,
// which the half-resolution sigma leaves out.
constexpr double kHalfResolutionSigma = 10;

void blur(const PixelView& v, double sigma, int direction, bool wrap, int quality,
          EffectScratch& scratch) {
    if (direction != 0 || sigma < kHalfResolutionSigma || v.width < 4 || v.height < 4) {
        boxBlur(v, sigma, direction, wrap, quality, scratch);
        return;
    }
    const PixelView half{nullptr, (v.width + 1) / 2, (v.height + 1) / 2, (v.width + 1) / 2};
    scratch.half.resize(static_cast<size_t>(half.width) * half.height);
    const PixelView h{scratch.half.data(), half.width, half.height, half.stride};
    halve(v, h);
    boxBlur(h, std::sqrt(std::max(sigma * sigma - 0.25 - 2.0 / 3.0, 0.0)) / 2, 0, wrap, quality,
            scratch);
    doubleUp(h, v);
}

void dropShadow(const EffectSpec& e, const PixelView& v, const Matrix& world,
                EffectScratch& scratch) {
    const double sigma = deviceSigma(e, world);
    const double distance =
        std::clamp(e.distance * rowScale(world), -kMaxDeviceDistance, kMaxDeviceDistance);
    // The angle turns with the scene: less the matrix angle, which is minus the clockwise turn.
    const double sceneAngle = std::atan2(world.e12, world.e11) * 180.0 / std::numbers::pi;
    const double a = (e.angle - sceneAngle) * std::numbers::pi / 180.0;
    const int dx = static_cast<int>(std::lround(distance * std::sin(a)));
    const int dy = static_cast<int>(std::lround(-distance * std::cos(a)));

    const uint32_t shadowAlpha = static_cast<uint32_t>(std::clamp(e.alpha, 0, 255));
    const Rgb8 c = e.colours[0];
    std::vector<uint32_t>& shadow = scratch.shadow;
    shadow.resize(static_cast<size_t>(v.width) * v.height);
    for (int y = 0; y < v.height; ++y) {
        const uint32_t* row = v.pixels + static_cast<ptrdiff_t>(y) * v.stride;
        for (int x = 0; x < v.width; ++x) {
            const uint32_t a8 = mul255(alphaOf(row[x]), shadowAlpha);
            shadow[static_cast<size_t>(y) * v.width + x] = premultiplied(a8, c.r, c.g, c.b);
        }
    }
    blur({shadow.data(), v.width, v.height, v.width}, sigma, 0, false, e.quality, scratch);

    // Content over the shifted shadow.
    for (int y = 0; y < v.height; ++y) {
        uint32_t* row = v.pixels + static_cast<ptrdiff_t>(y) * v.stride;
        const int sy = y - dy;
        for (int x = 0; x < v.width; ++x) {
            const int sx = x - dx;
            if (sx < 0 || sy < 0 || sx >= v.width || sy >= v.height) continue;
            const uint32_t s = shadow[static_cast<size_t>(sy) * v.width + sx];
            const uint32_t d = row[x];
            row[x] = d + scaled(s, 255 - alphaOf(d));
        }
    }
}

// Calls f(r, g, b) -> Rgb8 on the straight colour of every visible pixel and stores the result
// premultiplied by the pixel's own alpha.
template <typename F>
void mapColours(const PixelView& v, F f) {
    for (int y = 0; y < v.height; ++y) {
        uint32_t* row = v.pixels + static_cast<ptrdiff_t>(y) * v.stride;
        for (int x = 0; x < v.width; ++x) {
            const uint32_t p = row[x];
            const uint32_t a = alphaOf(p);
            if (a == 0) continue;
            const Rgb8 out =
                f(straight(redOf(p), a), straight(greenOf(p), a), straight(blueOf(p), a));
            row[x] = premultiplied(a, out.r, out.g, out.b);
        }
    }
}

uint8_t mix(double from, double to, double t) {
    return static_cast<uint8_t>(std::clamp(std::lround(from + (to - from) * t), 0L, 255L));
}

Rgb8 mix(Rgb8 from, Rgb8 to, double t) {
    return {mix(from.r, to.r, t), mix(from.g, to.g, t), mix(from.b, to.b, t)};
}

}  // namespace

int effectSpread(const EffectSpec& e, const Matrix& world) {
    switch (e.type) {
        case SceneEffect::GaussianBlur:
            return blurSpread(deviceSigma(e, world), e.quality);
        case SceneEffect::DropShadow: {
            const double d = std::min(std::fabs(e.distance * rowScale(world)), kMaxDeviceDistance);
            return static_cast<int>(std::ceil(d)) + blurSpread(deviceSigma(e, world), e.quality);
        }
        default:
            return 0;
    }
}

void applyEffect(const EffectSpec& e, const PixelView& v, const Matrix& world,
                 EffectScratch& scratch) {
    if (v.width <= 0 || v.height <= 0) return;
    switch (e.type) {
        case SceneEffect::GaussianBlur:
            blur(v, deviceSigma(e, world), e.direction, e.border == 1, e.quality, scratch);
            break;
        case SceneEffect::DropShadow:
            dropShadow(e, v, world, scratch);
            break;
        case SceneEffect::Fill: {
            // The fill colour replaces the colour; alpha is kept (scaled by the fill's alpha).
            const uint32_t fa = static_cast<uint32_t>(std::clamp(e.alpha, 0, 255));
            const Rgb8 c = e.colours[0];
            for (int y = 0; y < v.height; ++y) {
                uint32_t* row = v.pixels + static_cast<ptrdiff_t>(y) * v.stride;
                for (int x = 0; x < v.width; ++x) {
                    const uint32_t a = mul255(alphaOf(row[x]), fa);
                    row[x] = premultiplied(a, c.r, c.g, c.b);
                }
            }
            break;
        }
        case SceneEffect::Tint: {
            // Luma picks a colour between black and white, mixed in by intensity (0-100).
            const double intensity = std::clamp(e.amount, 0.0, 100.0) / 100.0;
            const Rgb8 black = e.colours[0], white = e.colours[1];
            mapColours(v, [&](uint32_t r, uint32_t g, uint32_t b) {
                const Rgb8 mapped = mix(black, white, luma(r, g, b) / 255.0);
                return mix(
                    Rgb8{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)},
                    mapped, intensity);
            });
            break;
        }
        case SceneEffect::Tritone: {
            // Luma below 128 runs from shadow to midtone, above from midtone to highlight; blend
            // (0-255) mixes the original colour back in.
            const double keep = std::clamp(e.amount, 0.0, 255.0) / 255.0;
            const Rgb8 shadow = e.colours[0], mid = e.colours[1], high = e.colours[2];
            mapColours(v, [&](uint32_t r, uint32_t g, uint32_t b) {
                const uint32_t l = luma(r, g, b);
                const Rgb8 mapped =
                    l < 128 ? mix(shadow, mid, l / 128.0) : mix(mid, high, (l - 128) / 127.0);
                return mix(
                    mapped,
                    Rgb8{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)},
                    keep);
            });
            break;
        }
        case SceneEffect::ClearAll:
            break;
    }
}

}  // namespace tvg::detail
