// Helpers for the renderer's tests: a project from a "gui" JSON text, pixel probes of a rendered
// frame as straight RGBA in either pixel format, and the text of a layout error.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include "gui/gui.h"
#include "gui/testing/recording_host.h"

namespace orvane::gui::testing {

// A project whose "gui" is the given JSON text, with the given folder.
Project projectWithGui(const std::string& guiJson, const std::string& dir = "");

struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Rgba& c);

// The pixel at (x, y) of a frame `stride` pixels wide, as straight RGBA.
Rgba pixelAt(const uint32_t* pixels, int stride, int x, int y, bool rgba);
// Every channel within `tolerance`.
::testing::AssertionResult near(const Rgba& actual, const Rgba& expected, int tolerance = 3);

// Loads a w x h layout on black holding `layers` (a JSON array text) with the project folder
// `dir`, ticks once and renders it at w x h pixels. Throws what the load throws.
const uint32_t* drawLayers(Gui& gui, const std::string& layers, int w = 100, int h = 100,
                           const std::string& dir = "");

// Opaque colours that pixel probes compare with.
inline constexpr Rgba kOpaqueBlack{0, 0, 0, 255};
inline constexpr Rgba kOpaqueWhite{255, 255, 255, 255};
inline constexpr Rgba kOpaqueRed{255, 0, 0, 255};
inline constexpr Rgba kOpaqueGreen{0, 255, 0, 255};
inline constexpr Rgba kOpaqueBlue{0, 0, 255, 255};

// The message of the ProjectError that `action` throws, or "no error".
std::string errorOf(const std::function<void()>& action);

}  // namespace orvane::gui::testing
