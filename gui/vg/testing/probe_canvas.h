// Test helpers for the vector layer: a started engine, a canvas on its own buffer, pixel probes
// read back as straight RGBA in either colour space, and the bounds of what was drawn.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "gui/vg/vector_graphics.h"

namespace tvg {

// Results print by name in test failures.
inline void PrintTo(Result r, std::ostream* os) {
    static const char* const kNames[] = {
        "Success",          "InvalidArguments", "InsufficientCondition",
        "FailedAllocation", "MemoryCorruption", "NonSupport"};
    const auto i = static_cast<size_t>(r);
    *os << (i < std::size(kNames) ? kNames[i] : "Unknown");
}

}  // namespace tvg

namespace tvg::testing {

struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
};

inline std::ostream& operator<<(std::ostream& os, const Rgba& c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

// Every channel within `tolerance`.
inline ::testing::AssertionResult near(const Rgba& actual, const Rgba& expected,
                                       int tolerance = 3) {
    const bool ok = std::abs(actual.r - expected.r) <= tolerance &&
                    std::abs(actual.g - expected.g) <= tolerance &&
                    std::abs(actual.b - expected.b) <= tolerance &&
                    std::abs(actual.a - expected.a) <= tolerance;
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << actual << " is not within " << tolerance << " of " << expected;
}

constexpr Rgba kClear{0, 0, 0, 0};

// Keeps the engine started for one test, from before the fixture's members to after them.
class EngineTest : public ::testing::Test {
protected:
    EngineTest() { EXPECT_EQ(Initializer::init(0), Result::Success); }
    ~EngineTest() override { EXPECT_EQ(Initializer::term(), Result::Success); }
};

struct PixelBounds {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // inclusive; empty when x1 < x0
    bool empty() const { return x1 < x0; }
    int width() const { return empty() ? 0 : x1 - x0 + 1; }
    int height() const { return empty() ? 0 : y1 - y0 + 1; }
};

// A canvas drawing into its own w x h buffer. Paints pushed through it belong to the canvas.
class ProbeCanvas {
public:
    ProbeCanvas(uint32_t w, uint32_t h, ColorSpace space = ColorSpace::ARGB8888)
        : w_(w),
          h_(h),
          space_(space),
          pixels_(static_cast<size_t>(w) * h, 0u),
          canvas_(SwCanvas::gen()) {
        EXPECT_NE(canvas_, nullptr);
        if (canvas_) {
            EXPECT_EQ(canvas_->target(pixels_.data(), w, w, h, space), Result::Success);
        }
    }

    SwCanvas& canvas() { return *canvas_; }
    const std::vector<uint32_t>& words() const { return pixels_; }

    void add(Paint* paint) { ASSERT_EQ(canvas_->add(paint), Result::Success); }

    void draw() {
        ASSERT_EQ(canvas_->update(), Result::Success);
        ASSERT_EQ(canvas_->draw(true), Result::Success);
        ASSERT_EQ(canvas_->sync(), Result::Success);
    }

    // The pixel as straight RGBA, whatever the colour space.
    Rgba at(int x, int y) const {
        const uint32_t word = pixels_.at(static_cast<size_t>(y) * w_ + x);
        if (space_ == ColorSpace::ABGR8888S) {
            const auto* b = reinterpret_cast<const uint8_t*>(&word);
            return {b[0], b[1], b[2], b[3]};
        }
        const int a = static_cast<int>(word >> 24);
        if (a == 0) return kClear;
        auto straight = [a](uint32_t c) { return static_cast<int>((c * 255 + a / 2) / a); };
        return {straight((word >> 16) & 0xff), straight((word >> 8) & 0xff), straight(word & 0xff),
                a};
    }

    // Pixels whose alpha exceeds the threshold, optionally only within [x0, x1) x [y0, y1).
    PixelBounds inkBounds(int threshold = 8) const { return inkBounds(threshold, 0, 0, w_, h_); }
    PixelBounds inkBounds(int threshold, int x0, int y0, int x1, int y1) const {
        PixelBounds b;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                if (at(x, y).a <= threshold) continue;
                if (b.empty()) {
                    b = {x, y, x, y};
                } else {
                    b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y);
                    b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
                }
            }
        }
        return b;
    }

private:
    uint32_t w_, h_;
    ColorSpace space_;
    std::vector<uint32_t> pixels_;
    std::unique_ptr<SwCanvas> canvas_;
};

inline Shape* rect(float x, float y, float w, float h, uint8_t r, uint8_t g, uint8_t b,
                   uint8_t a = 255) {
    Shape* s = Shape::gen();
    s->appendRect(x, y, w, h);
    s->fill(r, g, b, a);
    return s;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline const std::string kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

inline std::string colourSpaceName(const ::testing::TestParamInfo<ColorSpace>& info) {
    return info.param == ColorSpace::ARGB8888 ? "PremultipliedArgb" : "StraightRgba";
}

}  // namespace tvg::testing
