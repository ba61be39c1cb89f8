// The layer built without cairo: the scene graph works, targets are cleared, and fonts,
// pictures and drawing report "unsupported".
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/vg/vector_graphics.h"

namespace tvg {
namespace {

TEST(WithoutCairo, FontsPicturesAndDrawingReportUnsupported) {
    // The engine has to run before SwCanvas::gen, which returns nullptr until then. The inner
    // block frees the canvas and its paints before term() stops the engine.
    ASSERT_EQ(Initializer::init(0), Result::Success);
    {
        // These bytes are neither a font nor a picture, yet the answer must be NonSupport: it
        // depends on the build, not on the data.
        const std::string bytes(64, 'x');
        EXPECT_EQ(Text::load("sans", bytes.data(), static_cast<uint32_t>(bytes.size())),
                  Result::NonSupport);
        Picture* picture = Picture::gen();
        EXPECT_EQ(picture->load(bytes.data(), static_cast<uint32_t>(bytes.size()), "png"),
                  Result::NonSupport);
        EXPECT_EQ(picture->load("/nonexistent.svg"), Result::NonSupport);
        // Raw pixels need no decoding but are refused as well. VgUser's constructor relies on
        // this, probing with the same 1 x 1 load to set decodesPictures_.
        const uint32_t pixel = 0xff000000u;
        EXPECT_EQ(picture->load(&pixel, 1, 1, ColorSpace::ARGB8888, true), Result::NonSupport);

        std::vector<uint32_t> pixels(16, 0xffffffffu);
        std::unique_ptr<SwCanvas> canvas(SwCanvas::gen());
        ASSERT_EQ(canvas->target(pixels.data(), 4, 4, 4, ColorSpace::ARGB8888), Result::Success);
        EXPECT_EQ(canvas->draw(true), Result::Success) << "nothing to draw";
        // Index 5 is column 1 of row 1 in the 4 x 4 target.
        EXPECT_EQ(pixels[5], 0u) << "cleared";
        Scene* scene = Scene::gen();
        // Ownership passes from the test to the scene and then to the canvas, so nothing here is
        // released by hand.
        scene->add(picture);
        EXPECT_EQ(scene->paints().size(), 1u);
        canvas->add(scene);
        // Assigning the same 16 elements reuses the vector's storage, so the pointer given to
        // target() stays valid.
        pixels.assign(16, 0xffffffffu);
        EXPECT_EQ(canvas->draw(true), Result::NonSupport);
        EXPECT_EQ(pixels[5], 0u) << "still cleared";
    }
    EXPECT_EQ(Initializer::term(), Result::Success);
}

// The background: the solid fill of a box that is the bottom paint (through scenes) and covers
// the target; anything else drawn makes the result "unsupported" but keeps the background.
TEST(WithoutCairo, ClearsToTheBackdropOfABoxThatCoversTheTarget) {
    ASSERT_EQ(Initializer::init(0), Result::Success);
    {
        // pixel is the word expected in all 16 target pixels. sceneOpacity and withShapeAbove
        // count only when inScene is true.
        struct Case {
            const char* why;
            float x, y, w, h, radius;
            uint8_t alpha, sceneOpacity;
            bool inScene, withShapeAbove;
            ColorSpace space;
            uint32_t pixel;
            Result result;
        };
        const uint32_t red = 0xffff0000u;
        // Premultiplied, red at alpha 128 becomes 255 * 128 / 255 = 0x80, giving 0x80800000; scene
        // opacity 128 gives the same. Straight alpha keeps red at 0xff, and the bytes ff 00 00 80
        // read as 0x800000ff on a little-endian machine. A box starting at x = 1 leaves column 0
        // bare, and rounded corners leave the corners bare, so neither is a background and the
        // target clears to 0.
        const Case cases[] = {
            {"exactly the target", 0, 0, 4, 4, 0, 255, 255, false, false, ColorSpace::ARGB8888, red,
             Result::Success},
            {"larger than the target", -2, -2, 9, 9, 0, 255, 255, false, false,
             ColorSpace::ARGB8888, red, Result::Success},
            {"inside a scene", 0, 0, 4, 4, 0, 255, 255, true, false, ColorSpace::ARGB8888, red,
             Result::Success},
            {"a shape above it is not drawn", 0, 0, 4, 4, 0, 255, 255, true, true,
             ColorSpace::ARGB8888, red, Result::NonSupport},
            {"half-transparent fill, premultiplied", 0, 0, 4, 4, 0, 128, 255, false, false,
             ColorSpace::ARGB8888, 0x80800000u, Result::Success},
            {"scene at half opacity", 0, 0, 4, 4, 0, 255, 128, true, false, ColorSpace::ARGB8888,
             0x80800000u, Result::Success},
            {"straight alpha target", 0, 0, 4, 4, 0, 128, 255, false, false, ColorSpace::ABGR8888S,
             0x800000ffu, Result::Success},
            {"does not cover the target", 1, 0, 4, 4, 0, 255, 255, false, false,
             ColorSpace::ARGB8888, 0u, Result::NonSupport},
            {"rounded corners", 0, 0, 4, 4, 1, 255, 255, false, false, ColorSpace::ARGB8888, 0u,
             Result::NonSupport},
        };
        for (const Case& c : cases) {
            // The starting value matches no expected pixel, so a pixel that draw() leaves
            // untouched fails the check. Declared before the canvas, the buffer also outlives it.
            std::vector<uint32_t> pixels(16, 0x12345678u);
            std::unique_ptr<SwCanvas> canvas(SwCanvas::gen());
            ASSERT_EQ(canvas->target(pixels.data(), 4, 4, 4, c.space), Result::Success);
            Shape* box = Shape::gen();
            box->appendRect(c.x, c.y, c.w, c.h, c.radius, c.radius);
            box->fill(255, 0, 0, c.alpha);
            if (c.inScene) {
                Scene* scene = Scene::gen();
                scene->opacity(c.sceneOpacity);
                scene->add(box);
                if (c.withShapeAbove) {
                    Shape* dot = Shape::gen();
                    // The blue dot would cover exactly pixel 5; expecting red there too shows that
                    // it was skipped while the background was kept.
                    dot->appendRect(1, 1, 1, 1);
                    dot->fill(0, 0, 255);
                    scene->add(dot);
                }
                canvas->add(scene);
            } else {
                canvas->add(box);
            }
            EXPECT_EQ(canvas->draw(true), c.result) << c.why;
            // Checks every pixel, as a background that filled only part of the target could pass a
            // single sample.
            for (uint32_t p : pixels) ASSERT_EQ(p, c.pixel) << c.why;
        }
    }
    EXPECT_EQ(Initializer::term(), Result::Success);
}

}  // namespace
}  // namespace tvg
