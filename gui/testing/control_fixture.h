// A fixture for the controls' tests: a recording host, a Gui, and drawings of a layer list on a
// black design of a given size, rendered at one pixel per design unit.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "gui/gui.h"
#include "gui/testing/gui_fixture.h"

namespace orvane::gui::testing {

class ControlFixture : public ::testing::Test {
protected:
    RecordingHost host;
    Gui gui{host};
    int width = 100, height = 100;

    // The design: width x height, grown to the smallest design size the layout allows.
    int designWidth() const { return std::max(width, 50); }
    int designHeight() const { return std::max(height, 50); }
    // Loads the layer list (JSON array text) on a black design, ticks once.
    void load(const std::string& layers) {
        gui.load(projectWithGui("{\"size\": [" + std::to_string(designWidth()) + ", " +
                                std::to_string(designHeight()) +
                                "], \"background\": \"#000000\", \"layers\": " + layers + "}"));
        gui.tick(0);
    }
    // Ticks and renders the loaded layout: one copy of its pixels.
    std::vector<uint32_t> frame() {
        gui.tick(0);
        const uint32_t* px = gui.render(designWidth(), designHeight());
        if (!px) return {};
        return {px, px + static_cast<size_t>(designWidth()) * static_cast<size_t>(designHeight())};
    }
    std::vector<uint32_t> draw(const std::string& layers) {
        load(layers);
        return frame();
    }
    Rgba at(const std::vector<uint32_t>& px, int x, int y) const {
        return pixelAt(px.data(), designWidth(), x, y, false);
    }
    // The top-left corner of the bounding box of the pixels that `lit` accepts; (-1, -1) for none.
    template <class Lit>
    std::pair<int, int> litCorner(const std::vector<uint32_t>& px, Lit lit) const {
        std::pair<int, int> corner{-1, -1};
        for (int y = 0; y < designHeight(); ++y)
            for (int x = 0; x < designWidth(); ++x)
                if (lit(at(px, x, y))) {
                    if (corner.second < 0) corner.second = y;
                    if (corner.first < 0 || x < corner.first) corner.first = x;
                }
        return corner;
    }
    // Each layer object (JSON text) alone in a layout fails to load with its message.
    struct LoadError {
        const char* layer;
        const char* error;
    };
    void expectLoadErrors(std::initializer_list<LoadError> cases) {
        for (const LoadError& c : cases)
            EXPECT_EQ(errorOf([&] { load(std::string("[") + c.layer + "]"); }), c.error) << c.layer;
    }
    // Sets parameter `index` to the plain value v.
    void set(int index, double v) { host.values[static_cast<size_t>(index)] = v; }
};

// Straight colours of the layouts' defaults.
constexpr Rgba kBlack{0, 0, 0, 255};
constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kPurple{0xa8, 0x55, 0xf7, 255};   // value arc, value bar
constexpr Rgba kTrack{0x34, 0x37, 0x3e, 255};    // knob track
constexpr Rgba kSurface{0x2a, 0x2d, 0x33, 255};  // slider track, off pill, menu box
constexpr Rgba kOn{0x7c, 0x3a, 0xed, 255};       // on pill
constexpr Rgba kPointer{0xec, 0xed, 0xef, 255};

}  // namespace orvane::gui::testing
