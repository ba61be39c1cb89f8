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
    ASSERT_EQ(Initializer::init(0), Result::Success);
    {
        const std::string bytes(64, 'x');
        EXPECT_EQ(Text::load("sans", bytes.data(), static_cast<uint32_t>(bytes.size())),
                  Result::NonSupport);
        Picture* picture = Picture::gen();
        EXPECT_EQ(picture->load(bytes.data(), static_cast<uint32_t>(bytes.size()), "png"),
                  Result::NonSupport);
        EXPECT_EQ(picture->load("/nonexistent.svg"), Result::NonSupport);
        const uint32_t pixel = 0xff000000u;
        EXPECT_EQ(picture->load(&pixel, 1, 1, ColorSpace::ARGB8888, true), Result::NonSupport);

        std::vector<uint32_t> pixels(16, 0xffffffffu);
        std::unique_ptr<SwCanvas> canvas(SwCanvas::gen());
        ASSERT_EQ(canvas->target(pixels.data(), 4, 4, 4, ColorSpace::ARGB8888), Result::Success);
        EXPECT_EQ(canvas->draw(true), Result::Success) << "nothing to draw";
        EXPECT_EQ(pixels[5], 0u) << "cleared";
        Scene* scene = Scene::gen();
        scene->add(picture);
        EXPECT_EQ(scene->paints().size(), 1u);
        canvas->add(scene);
        pixels.assign(16, 0xffffffffu);
        EXPECT_EQ(canvas->draw(true), Result::NonSupport);
        EXPECT_EQ(pixels[5], 0u) << "still cleared";
    }
    EXPECT_EQ(Initializer::term(), Result::Success);
}

}  // namespace
}  // namespace tvg
