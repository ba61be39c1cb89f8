#include "gui/vg/scene_effects.h"

#include <algorithm>
#include <array>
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

uint8_t* bytesOf(const PixelView& v, int y) {
    return reinterpret_cast<uint8_t*>(v.pixels + static_cast<ptrdiff_t>(y) * v.stride);
}

// Each pixel of `half` (half as wide and high, rounded up) is the mean of a 2 x 2 block of v; an
// odd last row or column pairs with itself.
void halve(const PixelView& v, const PixelView& half, std::vector<uint16_t>& pairs) {
    const size_t rowBytes = 4 * static_cast<size_t>(v.width);
    pairs.resize(8 * static_cast<size_t>(half.width));
    uint16_t* __restrict sum = pairs.data();
    for (int y = 0; y < half.height; ++y) {
        const uint8_t* __restrict a = bytesOf(v, 2 * y);
        const uint8_t* __restrict b = bytesOf(v, std::min(2 * y + 1, v.height - 1));
        for (size_t k = 0; k < rowBytes; ++k) sum[k] = static_cast<uint16_t>(a[k] + b[k]);
        if (v.width % 2) std::copy_n(sum + rowBytes - 4, 4, sum + rowBytes);
        uint8_t* __restrict out = bytesOf(half, y);
        for (size_t i = 0; i < static_cast<size_t>(half.width); ++i)
            for (size_t c = 0; c < 4; ++c)
                out[4 * i + c] =
                    static_cast<uint8_t>((sum[8 * i + c] + sum[8 * i + 4 + c] + 2) >> 2);
    }
}

// Bilinear doubling of `half` over v with pixel centres lined up: every output pixel is 3/4 of
// its nearest half pixel and 1/4 of the next one on each axis; edges repeat.
void doubleUp(const PixelView& half, const PixelView& v, std::vector<uint16_t>& rows,
              std::vector<uint32_t>& pixels) {
    const size_t hw = static_cast<size_t>(half.width);
    rows.resize(4 * (hw + 2));
    pixels.resize(2 * hw);
    uint16_t* __restrict t = rows.data() + 4;  // one pixel of padding on each side
    uint8_t* __restrict even = reinterpret_cast<uint8_t*>(pixels.data());
    uint8_t* __restrict odd = reinterpret_cast<uint8_t*>(pixels.data() + hw);
    for (int y = 0; y < v.height; ++y) {
        const int nearest = y / 2;
        const int next = std::clamp(y % 2 ? nearest + 1 : nearest - 1, 0, half.height - 1);
        const uint8_t* __restrict a = bytesOf(half, nearest);
        const uint8_t* __restrict b = bytesOf(half, next);
        for (size_t k = 0; k < 4 * hw; ++k) t[k] = static_cast<uint16_t>(3 * a[k] + b[k]);
        std::copy_n(t, 4, t - 4);
        std::copy_n(t + 4 * hw - 4, 4, t + 4 * hw);
        for (size_t k = 0; k < 4 * hw; ++k) {
            even[k] = static_cast<uint8_t>((3 * t[k] + t[k - 4] + 8) >> 4);
            odd[k] = static_cast<uint8_t>((3 * t[k] + t[k + 4] + 8) >> 4);
        }
        uint32_t* out = v.pixels + static_cast<ptrdiff_t>(y) * v.stride;
        for (int x = 0; x < v.width; ++x) out[x] = pixels[(x % 2) * hw + x / 2];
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
    halve(v, h, scratch.pairs);
    boxBlur(h, std::sqrt(std::max(sigma * sigma - 0.25 - 2.0 / 3.0, 0.0)) / 2, 0, wrap, quality,
            scratch);
    doubleUp(h, v, scratch.pairs, scratch.transposed);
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
    // The shadow pixel for each content alpha.
    std::array<uint32_t, 256> shade{};
    for (uint32_t alpha = 0; alpha < 256; ++alpha)
        shade[alpha] = premultiplied(mul255(alpha, shadowAlpha), c.r, c.g, c.b);
    std::vector<uint32_t>& shadow = scratch.shadow;
    shadow.resize(static_cast<size_t>(v.width) * v.height);
    for (int y = 0; y < v.height; ++y) {
        const uint32_t* row = v.pixels + static_cast<ptrdiff_t>(y) * v.stride;
        uint32_t* out = shadow.data() + static_cast<size_t>(y) * v.width;
        for (int x = 0; x < v.width; ++x) out[x] = shade[alphaOf(row[x])];
    }
    blur({shadow.data(), v.width, v.height, v.width}, sigma, 0, false, e.quality, scratch);

    // Content over the shifted shadow.
    for (int y = 0; y < v.height; ++y) {
        uint32_t* row = v.pixels + static_cast<ptrdiff_t>(y) * v.stride;
        const int sy = y - dy;
        if (sy < 0 || sy >= v.height) continue;
        const uint32_t* shadowRow = shadow.data() + static_cast<size_t>(sy) * v.width;
        for (int x = std::max(dx, 0); x < std::min(v.width + dx, v.width); ++x) {
            const uint32_t s = shadowRow[x - dx];
            const uint32_t d = row[x];
            // No shadow, or opaque content over it, leaves the pixel as it is.
            if (s == 0 || alphaOf(d) == 255) continue;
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
