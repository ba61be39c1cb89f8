/*
 * Draws small scenes and reads single pixels back to check group opacity, clips, masks and blend
 * methods, in both colour spaces a target accepts. Tests with one scene use the fixture's canvas,
 * while the table tests make a new canvas for each case so that no earlier paint shows through.
 * The expected values need a back end that draws paths, which ClearRasteriser does not.
 */
#include "gui/vg/testing/probe_canvas.h"
#include "gui/vg/vector_graphics.h"

namespace tvg {
namespace {

using testing::EngineTest;
using testing::kClear;
using testing::near;
using testing::ProbeCanvas;
using testing::rect;
using testing::Rgba;

// The caller owns the returned shape until it hands it on as a clip or mask.
Shape* ellipse(float cx, float cy, float r, uint8_t red, uint8_t green, uint8_t blue) {
    Shape* s = Shape::gen();
    s->appendCircle(cx, cy, r, r);
    s->fill(red, green, blue);
    return s;
}

class Compositing : public EngineTest, public ::testing::WithParamInterface<ColorSpace> {
protected:
    ProbeCanvas pc{100, 100, GetParam()};
};

TEST_P(Compositing, SceneOpacityAppliesToTheSceneAsAWhole) {
    Scene* scene = Scene::gen();
    scene->add(rect(0, 0, 60, 100, 255, 0, 0));
    scene->add(rect(40, 0, 60, 100, 0, 0, 255));
    scene->opacity(128);
    pc.add(scene);
    pc.draw();
    EXPECT_TRUE(near(pc.at(20, 50), {255, 0, 0, 128}));
    // x = 50 lies in both children. Opacity applied to each child separately would let red through
    // and give an alpha near 192 (128 + 128 * 127 / 255).
    EXPECT_TRUE(near(pc.at(50, 50), {0, 0, 255, 128})) << "the overlap shows only the top child";
}

TEST_P(Compositing, ClipKeepsOnlyWhatIsInsideTheClipPath) {
    Scene* scene = Scene::gen();
    scene->add(rect(0, 0, 100, 100, 0, 200, 0));
    scene->clip(ellipse(50, 50, 30, 0, 0, 0));
    scene->translate(10, 0);  // the clip moves with the paint
    pc.add(scene);
    pc.draw();
    EXPECT_TRUE(near(pc.at(60, 50), {0, 200, 0, 255}));
    // The moved clip spans x 30 to 90. Left at its old place it would span 20 to 80, so this point
    // would be clear and the one at 28 would be green.
    EXPECT_TRUE(near(pc.at(85, 50), {0, 200, 0, 255}));
    EXPECT_TRUE(near(pc.at(28, 50), kClear)) << "left of the moved clip";
    EXPECT_TRUE(near(pc.at(15, 15), kClear));
}

TEST_P(Compositing, EmptyClipPathHidesEverything) {
    Shape* shape = rect(0, 0, 100, 100, 0, 200, 0);
    // A clip without a path lets nothing through; it does not count as having no clip.
    shape->clip(Shape::gen());
    pc.add(shape);
    pc.draw();
    EXPECT_TRUE(pc.inkBounds(0).empty());
}

TEST_P(Compositing, MaskMethodsLetThroughAlphaOrLumaOrTheirInverse) {
    struct Case {
        MaskMethod method;
        uint8_t r, g, b;  // the mask ellipse's colour
        int centreAlpha;
        int cornerAlpha;
    } cases[] = {
        {MaskMethod::Alpha, 255, 255, 255, 255, 0},
        {MaskMethod::InvAlpha, 255, 255, 255, 0, 255},
        {MaskMethod::Luma, 255, 255, 255, 255, 0},
        {MaskMethod::InvLuma, 255, 255, 255, 0, 255},
        {MaskMethod::Alpha, 0, 0, 255, 255, 0},
        {MaskMethod::Luma, 0, 0, 255, 18, 0},  // luma of blue: 0.0722
        {MaskMethod::InvLuma, 0, 0, 255, 237, 255},
    };
    // White has full luma, so its rows give the same result for alpha and luma; the blue rows tell
    // them apart. Blue gives 0.0722 * 255 = 18, and its inverse 237. The corner lies outside the
    // ellipse, where the mask is empty and the inverse methods let everything through.
    for (const Case& c : cases) {
        ProbeCanvas local(100, 100, GetParam());
        Scene* content = Scene::gen();
        content->add(rect(0, 0, 100, 100, 0, 200, 0));
        ASSERT_EQ(content->mask(ellipse(50, 50, 40, c.r, c.g, c.b), c.method), Result::Success);
        local.add(content);
        local.draw();
        const std::string what = "method " + std::to_string(static_cast<int>(c.method)) +
                                 ", mask (" + std::to_string(c.r) + ", " + std::to_string(c.g) +
                                 ", " + std::to_string(c.b) + ")";
        EXPECT_NEAR(local.at(50, 50).a, c.centreAlpha, 3) << what;
        EXPECT_NEAR(local.at(3, 3).a, c.cornerAlpha, 3) << what;
        // A pixel with no alpha has no colour to compare.
        if (c.centreAlpha > 0) {
            EXPECT_NEAR(local.at(50, 50).g, 200, 3) << what << ": colour kept";
        }
    }
}

TEST_P(Compositing, MaskIsDrawnInTheMaskedPaintsCoordinates) {
    Shape* shape = rect(0, 0, 40, 40, 0, 200, 0);
    shape->mask(rect(0, 0, 20, 40, 255, 255, 255), MaskMethod::Alpha);
    shape->translate(50, 50);
    pc.add(shape);
    pc.draw();
    EXPECT_TRUE(near(pc.at(60, 60), {0, 200, 0, 255}));
    // Inside the moved shape (50 to 90) but outside the moved mask (50 to 70). A mask left at 0 to
    // 20 would miss the shape and clear the point at 60 as well.
    EXPECT_TRUE(near(pc.at(80, 60), kClear));
    EXPECT_TRUE(near(pc.at(10, 10), kClear));
}

TEST_P(Compositing, BlendMethodsCombineWithWhatIsBelow) {
    // #ff8800 over #808080.
    struct Case {
        BlendMethod method;
        Rgba expected;
    } cases[] = {
        {BlendMethod::Normal, {255, 136, 0, 255}},    {BlendMethod::Multiply, {128, 68, 0, 255}},
        {BlendMethod::Screen, {255, 196, 128, 255}},  {BlendMethod::Darken, {128, 128, 0, 255}},
        {BlendMethod::Lighten, {255, 136, 128, 255}}, {BlendMethod::Difference, {127, 8, 128, 255}},
        {BlendMethod::Add, {255, 255, 128, 255}},
    };
    // Worked for green, 136 over 128: Multiply gives 136 * 128 / 255 = 68, Screen 136 + 128 - 68 =
    // 196, Difference 8, and Add stops at 255.
    for (const Case& c : cases) {
        for (bool asScene : {false, true}) {
            ProbeCanvas local(20, 20, GetParam());
            local.add(rect(0, 0, 20, 20, 128, 128, 128));
            // Covers only the upper half, so the lower half shows whether a blend leaks past the
            // paint's own area.
            Paint* top = rect(0, 0, 20, 10, 255, 136, 0);
            if (asScene) {
                Scene* scene = Scene::gen();
                scene->add(top);
                // The method is then set on the scene while its child stays Normal, so the
                // finished group must blend just as the bare shape does.
                top = scene;
            }
            ASSERT_EQ(top->blend(c.method), Result::Success);
            local.add(top);
            local.draw();
            EXPECT_TRUE(near(local.at(10, 5), c.expected, 2))
                << "method " << static_cast<int>(c.method)
                << (asScene ? " on a scene" : " on a shape");
            EXPECT_TRUE(near(local.at(10, 15), {128, 128, 128, 255}))
                << "untouched below the top paint";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothColourSpaces, Compositing,
                         ::testing::Values(ColorSpace::ARGB8888, ColorSpace::ABGR8888S),
                         testing::colourSpaceName);

}  // namespace
}  // namespace tvg
