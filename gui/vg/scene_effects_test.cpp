/*
 * Most tests here build a small scene, attach effects through Scene::add, render it into a
 * ProbeCanvas and check single pixels, so they cover the path from the public call to the canvas.
 * The blur comparison instead runs detail::applyEffect on plain pixel buffers. Effects take hold
 * in the order they were added, and a scene must have its content and effects before the canvas is
 * drawn. A scene passed to a canvas is not released by the test; one that stays outside is.
 */
#include "gui/vg/scene_effects.h"

#include <cstdlib>

#include "gui/vg/path.h"
#include "gui/vg/testing/probe_canvas.h"
#include "gui/vg/vector_graphics.h"

namespace tvg {
namespace {

using testing::EngineTest;
using testing::near;
using testing::ProbeCanvas;
using testing::rect;
using testing::Rgba;

using SceneEffects = EngineTest;

// A white 20 x 20 square centred at (50, 50) with the layout's default drop shadow (black,
// opacity 0.6, distance 4, blur 6, quality 75) at the given angle.
Scene* shadowedSquare(double angle) {
    Scene* scene = Scene::gen();
    scene->add(rect(40, 40, 20, 20, 255, 255, 255));
    // The opacity argument runs from 0 to 255: 0.6 * 255 = 153.
    EXPECT_EQ(scene->add(SceneEffect::DropShadow, 0, 0, 0, 153, angle, 4.0, 6.0, 75),
              Result::Success);
    return scene;
}

TEST_F(SceneEffects, DropShadowFallsTowardsItsAngleAndTurnsWithTheScene) {
    struct Case {
        const char* what;
        double angle;
        bool rotateScene;  // 90 degrees clockwise about the square's centre
        int dx, dy;        // where the shadow should fall
    } cases[] = {
        {"angle 90", 90, false, 1, 0},
        {"angle 180", 180, false, 0, 1},
        {"angle 0", 0, false, 0, -1},
        {"angle 90 in a scene turned clockwise", 90, true, 0, 1},
    };
    for (const Case& c : cases) {
        ProbeCanvas pc(100, 100);
        Scene* scene = shadowedSquare(c.angle);
        // The matrix maps (x, y) to (100 - y, x). The centre (50, 50) stays put, while an offset
        // of (1, 0) becomes (0, 1), which is a clockwise turn with y pointing down.
        if (c.rotateScene) scene->transform({0, -1, 100, 1, 0, 0, 0, 0, 1});
        pc.add(scene);
        pc.draw();
        // Alpha just outside each side of the square.
        const int right = pc.at(63, 50).a, left = pc.at(36, 50).a;
        // The square covers pixels 40 to 59, so 63 and 36 are both the fourth pixel beyond an edge
        // and the two sides compare fairly.
        const int below = pc.at(50, 63).a, above = pc.at(50, 36).a;
        // Exactly one of dx and dy is nonzero in each case, so the last branch stands for dy < 0.
        const int towards = c.dx > 0 ? right : c.dx < 0 ? left : c.dy > 0 ? below : above;
        const int away = c.dx > 0 ? left : c.dx < 0 ? right : c.dy > 0 ? above : below;
        // The blur also leaks out on the far side, so the test asks for a clear margin instead of
        // an empty pixel there.
        EXPECT_GT(towards, away + 40) << c.what;
        EXPECT_TRUE(near(pc.at(50, 50), {255, 255, 255, 255}))
            << c.what << ": content over the shadow";
        EXPECT_LT(pc.at(63, 50).r, 20) << c.what << ": the shadow is black";
    }
}

// How far the ink of a blurred 100 x 60 white rectangle reaches left of its edge at x = 50.
int blurReach(double sigma, float scale) {
    ProbeCanvas pc(200, 100);
    Scene* scene = Scene::gen();
    // Dividing by the scale cancels the transform set below: at scale 2 the rectangle starts at 25
    // and lands on 50 again. The ink keeps its device position, and only the blur's reach varies.
    scene->add(rect(50 / scale, 20 / scale, 100 / scale, 60 / scale, 255, 255, 255));
    EXPECT_EQ(scene->add(SceneEffect::GaussianBlur, sigma, 0, 0, 75), Result::Success);
    scene->transform({scale, 0, 0, 0, scale, 0, 0, 0, 1});
    pc.add(scene);
    pc.draw();
    // Pixels 49 and 50 lie on either side of the edge, so their mean is about half of 255 although
    // neither is exactly half covered.
    EXPECT_NEAR((pc.at(49, 50).a + pc.at(50, 50).a) / 2, 128, 12) << "half covered at the edge";
    EXPECT_TRUE(near(pc.at(100, 50), {255, 255, 255, 255})) << "the middle stays";
    return 50 - pc.inkBounds(0).x0;
}

TEST_F(SceneEffects, BlurSpreadsTwoToThreeSigmaAndScalesWithTheTransform) {
    // Two to three sigma of 4 gives 8 to 12 pixels. Scaling by 2 makes the device sigma 8, hence
    // 16 to 24, and scaling by 3 makes it 12, hence 24 to 36.
    const int reach = blurReach(4, 1);
    EXPECT_GE(reach, 8);
    EXPECT_LE(reach, 12);
    const int scaled = blurReach(4, 2);
    EXPECT_GE(scaled, 16);
    EXPECT_LE(scaled, 24);
    const int large = blurReach(4, 3);  // large blurs run at half resolution
    EXPECT_GE(large, 24);
    EXPECT_LE(large, 36);
}

TEST(BlurPixels, LargeBlursAtHalfResolutionMatchTheFullResolutionBlur) {
    // Both directions at once take the half-resolution path for large sigmas; one direction
    // after the other always runs at full resolution.
    for (double sigma : {10.0, 16.0, 30.0}) {
        const int w = 301, h = 101;  // odd sizes: the last row and column pair with themselves
        std::vector<uint32_t> half(w * h, 0);
        // Columns divisible by 7 are translucent and hold a different value in each channel, so
        // mixed-up channels would show. No colour byte exceeds its alpha 0x80, as premultiplied
        // words require.
        for (int y = 30; y < 70; ++y)
            for (int x = 100; x < 200; ++x) half[y * w + x] = (x % 7 ? 0xffffffffu : 0x80804020u);
        // applyEffect works in place, so the copy has to be taken before the first blur.
        std::vector<uint32_t> full = half;
        detail::EffectSpec e;
        e.type = SceneEffect::GaussianBlur;
        e.sigma = sigma;
        e.quality = 75;
        detail::EffectScratch scratch;
        detail::applyEffect(e, {half.data(), w, h, w}, detail::identityMatrix(), scratch);
        // A Gaussian blur separates by axis: horizontal followed by vertical should equal both at
        // once. The scratch buffers are shared by all the calls, so leftovers from an earlier one
        // must not affect the result.
        e.direction = 1;
        detail::applyEffect(e, {full.data(), w, h, w}, detail::identityMatrix(), scratch);
        e.direction = 2;
        detail::applyEffect(e, {full.data(), w, h, w}, detail::identityMatrix(), scratch);
        // Channels are unpacked and cast to int before subtracting, because an unsigned difference
        // would wrap when the second value is larger.
        int worst = 0;
        for (size_t i = 0; i < half.size(); ++i)
            for (int shift = 0; shift < 32; shift += 8)
                worst = std::max(worst, std::abs(static_cast<int>((half[i] >> shift) & 0xff) -
                                                 static_cast<int>((full[i] >> shift) & 0xff)));
        EXPECT_LE(worst, 4) << "sigma " << sigma;
    }
}

TEST_F(SceneEffects, DirectionalBlurSpreadsAlongOneAxisOnly) {
    ProbeCanvas pc(100, 100);
    Scene* scene = Scene::gen();
    scene->add(rect(40, 40, 20, 20, 255, 255, 255));
    scene->add(SceneEffect::GaussianBlur, 4.0, 1, 0, 75);
    pc.add(scene);
    pc.draw();
    // Both probes are the third pixel outside the square, one to the left and one above. A
    // vertical pass would leave some alpha at the upper one, so it must be exactly 0.
    EXPECT_GT(pc.at(37, 50).a, 20) << "spread left";
    EXPECT_EQ(pc.at(50, 37).a, 0) << "not up";
}

TEST_F(SceneEffects, ColourEffectsMapKnownColours) {
    // Colours are straight RGBA. In the half tint, grey 128 maps to (128, 0, 0) and mixing that
    // equally with the original gives (128, 64, 64). The tritone cases use red, green and blue for
    // shadow, midtone and highlight, so the result tells which one was picked.
    struct Case {
        const char* what;
        Rgba input;
        void (*add)(Scene*);
        Rgba expected;
    } cases[] = {
        {"fill replaces colour, keeps alpha",
         {255, 0, 0, 128},
         [](Scene* s) { s->add(SceneEffect::Fill, 0, 0, 255, 255); },
         {0, 0, 255, 128}},
        {"fill alpha scales alpha",
         {255, 0, 0, 255},
         [](Scene* s) { s->add(SceneEffect::Fill, 0, 255, 0, 128); },
         {0, 255, 0, 128}},
        {"tint maps luma between black and white",
         {128, 128, 128, 255},
         [](Scene* s) { s->add(SceneEffect::Tint, 0, 0, 0, 255, 0, 0, 100.0); },
         {128, 0, 0, 255}},
        {"tint at half intensity mixes half",
         {128, 128, 128, 255},
         [](Scene* s) { s->add(SceneEffect::Tint, 0, 0, 0, 255, 0, 0, 50.0); },
         {128, 64, 64, 255}},
        {"tritone: black to the shadow colour",
         {0, 0, 0, 255},
         [](Scene* s) { s->add(SceneEffect::Tritone, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0); },
         {255, 0, 0, 255}},
        {"tritone: mid grey to the midtone",
         {128, 128, 128, 255},
         [](Scene* s) { s->add(SceneEffect::Tritone, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0); },
         {0, 255, 0, 255}},
        {"tritone: white to the highlight",
         {255, 255, 255, 255},
         [](Scene* s) { s->add(SceneEffect::Tritone, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0); },
         {0, 0, 255, 255}},
        {"tritone blend 255 keeps the original",
         {255, 255, 255, 255},
         [](Scene* s) { s->add(SceneEffect::Tritone, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255); },
         {255, 255, 255, 255}},
        {"effects apply in order: fill white, then tint",
         {0, 0, 255, 255},
         [](Scene* s) {
             // The fill turns blue into white, which the tint then maps to its red end. In the
             // reverse order the result would be white.
             s->add(SceneEffect::Fill, 255, 255, 255, 255);
             s->add(SceneEffect::Tint, 0, 0, 0, 255, 0, 0, 100.0);
         },
         {255, 0, 0, 255}},
        {"clear all removes the effects",
         {0, 0, 255, 255},
         [](Scene* s) {
             // The blue content can come back only if the fill no longer applies when the scene is
             // drawn.
             s->add(SceneEffect::Fill, 255, 255, 255, 255);
             s->add(SceneEffect::ClearAll);
         },
         {0, 0, 255, 255}},
    };
    for (const Case& c : cases) {
        // Each case gets a new canvas, so no pixels carry over from the one before.
        ProbeCanvas pc(10, 10);
        Scene* scene = Scene::gen();
        scene->add(rect(0, 0, 10, 10, c.input.r, c.input.g, c.input.b, c.input.a));
        c.add(scene);
        pc.add(scene);
        pc.draw();
        EXPECT_TRUE(near(pc.at(5, 5), c.expected)) << c.what;
    }
}

TEST_F(SceneEffects, EffectsApplyToTheSceneContentInStraightRgbaToo) {
    ProbeCanvas pc(10, 10, ColorSpace::ABGR8888S);
    Scene* scene = Scene::gen();
    scene->add(rect(0, 0, 10, 10, 255, 0, 0, 128));
    // Effects see premultiplied words, where blue at alpha 128 is stored as 128. This canvas holds
    // straight colour, so the full 255 has to come back.
    scene->add(SceneEffect::Fill, 0, 0, 255, 255);
    pc.add(scene);
    pc.draw();
    EXPECT_TRUE(near(pc.at(5, 5), {0, 0, 255, 128}));
}

TEST_F(SceneEffects, UnknownOrInvalidParametersAreRefused) {
    Scene* scene = Scene::gen();
    EXPECT_EQ(scene->add(SceneEffect::GaussianBlur, -1.0, 0, 0, 75), Result::InvalidArguments);
    EXPECT_EQ(scene->add(static_cast<SceneEffect>(42)), Result::InvalidArguments);
    // The scene never went to a canvas, so the test has to free it.
    Paint::rel(scene);
}

}  // namespace
}  // namespace tvg
