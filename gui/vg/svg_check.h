// An SVG document is decided on before the reader (svg_reader.h) sees it: un-gzipped,
// parsed (libxml2, with no entities and no network), its references decoded and followed under
// the resource-file rule. What is drawn later must stay within a frame's budget, so documents
// are refused when `<use>` or nested SVG images fan out too far, when dashes would be too many,
// when geometry lies far outside any sane drawing, or when a filter primitive's cost per pixel
// would be too large (morphology radius, convolution order, turbulence octaves). The checked
// document comes back with every image inlined (as a plain PNG, or a checked SVG), so the reader
// never opens a file itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace tvg::detail {

// Elements drawn after `<use>` and nested images are expanded.
constexpr double kMaxSvgElements = 5000;
// Dashes of all dashed strokes together (an upper bound from the lengths of the shapes).
constexpr double kMaxSvgDashes = 50000;
// Coordinates beyond this are refused outright.
constexpr double kMaxSvgCoordinate = 1e6;
// SVG images inside SVG images: this many levels below the document.
constexpr int kMaxSvgNesting = 3;
// Elements written in the markup (definitions and what is not drawn included): more are refused
// before a tree is built for them.
constexpr size_t kMaxSvgMarkupElements = 50000;
// Markup after un-gzipping.
constexpr size_t kMaxSvgMarkupBytes = size_t{32} << 20;

// The markup to hand to the reader; nullopt when the document is refused. resourceDir: the folder
// that relative references name files in ("" for none: such references are dropped).
std::optional<std::string> checkedSvg(const uint8_t* data, size_t size,
                                      const std::string& resourceDir);

}  // namespace tvg::detail
