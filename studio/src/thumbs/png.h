// The PNG file of a thumbnail: straight RGBA pixels at 8 bits, one zlib stream
// at level 6, every row filtered with the filter whose output is smallest.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace orvane_studio::thumbs {

using Bytes = std::vector<std::uint8_t>;

// PNG row filter types.
enum class Filter : std::uint8_t { none = 0, sub = 1, up = 2, average = 3, paeth = 4 };

// Filters one row of `row.size()` bytes (4 per pixel) against `above` (all
// zero for the first row) into `out`, which has the same size.
void filter_row(Filter filter, std::span<const std::uint8_t> row,
                std::span<const std::uint8_t> above, std::span<std::uint8_t> out);

// The filter a row is written with: Up, Sub, Average and Paeth tried in that
// order, the smallest sum of the filtered bytes read as signed magnitudes, a
// tie to the later one, a sum of 0 taken at once. `scratch` holds the chosen
// filtered row afterwards and is reused between rows (its size grows to fit).
Filter choose_filter(std::span<const std::uint8_t> row, std::span<const std::uint8_t> above,
                     std::vector<std::uint8_t>& scratch);

// The PNG file of `pixels`, width x height pixels of 4 bytes R, G, B, A, rows
// top to bottom without padding: signature, IHDR (8-bit RGBA, no interlace),
// the image data in IDAT chunks, IEND. Or the error text: for a zero side, a
// pixel count that does not match, or a failure of the compressor.
std::variant<Bytes, std::string> render_png(std::span<const std::uint8_t> pixels,
                                            std::uint32_t width, std::uint32_t height);

}  // namespace orvane_studio::thumbs
