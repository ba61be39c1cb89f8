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

// The message of the ProjectError that `action` throws, or "no error".
std::string errorOf(const std::function<void()>& action);

}  // namespace orvane::gui::testing
