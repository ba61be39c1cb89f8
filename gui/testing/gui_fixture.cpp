/*
 * Turns layer JSON into pixels or an error text for the GUI tests. `drawLayers` wraps the layers
 * in a small black project, loads it into the caller's Gui, ticks and renders. `errorOf` runs such
 * a call and catches ProjectError alone, so other exceptions still reach the test. `pixelAt` and
 * `near` then compare single pixels as straight colours.
 */
#include "gui/testing/gui_fixture.h"

#include <cstdlib>
#include <cstring>

namespace orvane::gui::testing {

Project projectWithGui(const std::string& guiJson, const std::string& dir) {
    Project project;
    project.product.id = "test";
    project.product.name = "Test";
    project.product.vendor = "Orvane";
    project.gui = Json::parse(guiJson);
    project.dir = dir;
    return project;
}

std::ostream& operator<<(std::ostream& os, const Rgba& c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

Rgba pixelAt(const uint32_t* pixels, int stride, int x, int y, bool rgba) {
    const uint32_t word =
        pixels[static_cast<size_t>(y) * static_cast<size_t>(stride) + static_cast<size_t>(x)];
    unsigned char bytes[4];
    // Copying keeps the bytes in memory order, which the RGBA layout needs; the other layout is
    // read from the word's value.
    std::memcpy(bytes, &word, 4);
    if (rgba) return {bytes[0], bytes[1], bytes[2], bytes[3]};
    // Premultiplied 0xAARRGGBB: un-premultiply for comparison.
    const int a = static_cast<int>(word >> 24);
    // Adding a / 2 rounds to the nearest value: 64 at alpha 128 gives (16320 + 64) / 128 = 128.
    // Alpha 0 yields 0 and avoids a division by zero.
    auto un = [a](uint32_t c) { return a == 0 ? 0 : static_cast<int>((c * 255 + a / 2) / a); };
    return {un((word >> 16) & 0xff), un((word >> 8) & 0xff), un(word & 0xff), a};
}

::testing::AssertionResult near(const Rgba& actual, const Rgba& expected, int tolerance) {
    if (std::abs(actual.r - expected.r) <= tolerance &&
        std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance &&
        std::abs(actual.a - expected.a) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << actual << " is not within " << tolerance << " of " << expected;
}

const uint32_t* drawLayers(Gui& gui, const std::string& layers, int w, int h,
                           const std::string& dir) {
    gui.load(projectWithGui(R"({"size": [)" + std::to_string(w) + ", " + std::to_string(h) +
                                R"(], "background": "#000000", "layers": )" + layers + "}",
                            dir));
    // A zero step leaves animations at their start.
    gui.tick(0);
    return gui.render(w, h);
}

std::string errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const ProjectError& e) {
        return e.what();
    }
    return "no error";
}

}  // namespace orvane::gui::testing
