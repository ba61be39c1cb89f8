// One loader per picture format behind one small interface. A loader holds the decoded content
// in a form that does not depend on the back end: pixels, rendered frames, or a vector document
// that a back end knows how to draw. A picture and its duplicates share the loader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "gui/vg/picture_limits.h"
#include "gui/vg/pixel_image.h"
#include "gui/vg/vector_graphics.h"

namespace tvg::detail {

class SvgDocument;

class PictureLoader {
public:
    virtual ~PictureLoader() = default;

    // Natural size; 0 x 0 when the content has none.
    virtual float width() const = 0;
    virtual float height() const = 0;
    // Animated content: frame count and seconds; 0 for stills.
    virtual float totalFrame() const { return 0; }
    virtual float duration() const { return 0; }

    // Decoded pixels at the natural size; nullptr for other content.
    virtual const PixelImage* image() const { return nullptr; }
    // Animations: the frame rendered at pw x ph pixels (clamped to a sane side); nullptr for
    // other content or when it cannot be rendered.
    virtual std::shared_ptr<const PixelImage> frame(uint32_t, uint32_t, uint32_t) const {
        return nullptr;
    }
    // Vector content; nullptr for other content.
    virtual const SvgDocument* svg() const { return nullptr; }
};

// Whether this build decodes pictures at all (a build without its drawing back end does not).
bool picturesSupported();

// Each returns nullptr when the data is not of its format, is damaged, too large or refused.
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
