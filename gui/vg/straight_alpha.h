// Straight-alpha targets (bytes R, G, B, A in memory) are drawn premultiplied in place: their
// rows are converted to premultiplied 0xAARRGGBB words before drawing and back afterwards.
// Opaque and clear pixels, nearly all of a GUI frame, take fast paths; the rest divide through a
// table of reciprocals.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tvg::detail {

// Straight R, G, B, A bytes to premultiplied words, in place.
void premultiplyRow(uint32_t* row, size_t count);
// Premultiplied words to straight R, G, B, A bytes, in place.
void unpremultiplyRow(uint32_t* row, size_t count);

}  // namespace tvg::detail
