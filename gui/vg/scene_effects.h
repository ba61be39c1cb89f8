// Scene effects as pixel operations on a scene's rendered content (premultiplied ARGB words).
#pragma once

#include <cstdint>
#include <vector>

#include "gui/vg/vector_graphics.h"

namespace tvg::detail {

struct Rgb8 {
    uint8_t r = 0, g = 0, b = 0;
};

// One effect with the parameters of Scene::add.
struct EffectSpec {
    SceneEffect type = SceneEffect::ClearAll;
    double sigma = 0;     // blur, shadow
    int direction = 0;    // blur: 0 both axes, 1 horizontal, 2 vertical
    int border = 0;       // blur: 0 duplicate the edge, 1 wrap
    int quality = 0;      // blur, shadow: 0-100
    double angle = 0;     // shadow: degrees clockwise from up
    double distance = 0;  // shadow
    // shadow, fill: colours[0]; tint: black, white; tritone: shadow, midtone, highlight.
    Rgb8 colours[3];
    int alpha = 255;    // shadow, fill
    double amount = 0;  // tint: intensity 0-100; tritone: blend 0-255
};

// A block of premultiplied 0xAARRGGBB words; stride in words.
struct PixelView {
    uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
};

// Device pixels by which the effect can move content beyond its own bounds, for a scene drawn
// with the transform `world`.
int effectSpread(const EffectSpec& effect, const Matrix& world);

// Work buffers, kept from one effect (and frame) to the next.
struct EffectScratch {
    std::vector<uint8_t> bytes;
    std::vector<int32_t> sums;
    std::vector<uint32_t> transposed;
    std::vector<uint32_t> half;
    std::vector<uint16_t> pairs;
    std::vector<uint32_t> shadow;
};

void applyEffect(const EffectSpec& effect, const PixelView& view, const Matrix& world,
                 EffectScratch& scratch);

}  // namespace tvg::detail
