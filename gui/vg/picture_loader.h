// One loader per picture format behind one small interface. A loader holds the decoded content;
// a picture and its duplicates share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "gui/vg/vector_graphics.h"

// Loaders draw with the back end's context; the interface itself needs only its name.
typedef struct _cairo cairo_t;

namespace tvg::detail {

class PictureLoader {
public:
    virtual ~PictureLoader() = default;

    // Natural size; 0 x 0 when the content has none.
    virtual float width() const = 0;
    virtual float height() const = 0;
    // Animated content: frame count and seconds; 0 for stills.
    virtual float totalFrame() const { return 0; }
    virtual float duration() const { return 0; }
    // Draws the frame stretched over the box (0, 0, w, h) of cr's user space.
    virtual void draw(cairo_t* cr, float w, float h, uint32_t frame, double opacity) const = 0;
};

// Decoding refuses pictures larger than this: their pixels would not fit a sane budget.
constexpr uint32_t kMaxPictureSide = 16384;
constexpr uint64_t kMaxPicturePixels = uint64_t{64} << 20;

bool pictureSizeAllowed(uint64_t width, uint64_t height);

// Each returns nullptr when the data is not of its format, is damaged or is too large.
std::shared_ptr<PictureLoader> loadPng(const uint8_t* data, size_t size);
std::shared_ptr<PictureLoader> loadJpg(const uint8_t* data, size_t size);
std::shared_ptr<PictureLoader> loadPixels(const uint32_t* pixels, uint32_t width, uint32_t height,
                                          ColorSpace space);
// resourceDir: the folder against which references inside the file resolve ("" for none).
std::shared_ptr<PictureLoader> loadSvg(const uint8_t* data, size_t size,
                                       const std::string& resourceDir);
std::shared_ptr<PictureLoader> loadLottie(const uint8_t* data, size_t size,
                                          const std::string& resourceDir);

// By type hint: "png", "jpg" (or "jpeg"), "svg", "lottie+json" (or "lottie", "json"); any other
// hint, or none, tries every format in turn.
std::shared_ptr<PictureLoader> loadPicture(std::string_view type, const uint8_t* data, size_t size,
                                           const std::string& resourceDir);

}  // namespace tvg::detail
