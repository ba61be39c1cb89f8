// Layer effects as the vector layer draws them (a drop shadow cast to the right, a blur that
// spreads, fills in order, effects over a masked layer), their errors, and the rounded
// backgrounds of box-shaped controls.
#include <gtest/gtest.h>

#include "gui/gui.h"
#include "gui/gui_impl.h"
#include "gui/testing/gui_fixture.h"

namespace orvane::gui {
namespace {

using namespace testing;  // the renderer's test helpers

constexpr Rgba kBlack = kOpaqueBlack, kWhite = kOpaqueWhite, kRed = kOpaqueRed;

class Effects : public ::testing::Test {
protected:
    RecordingHost host;
    Gui gui{host};

    const uint32_t* draw(const std::string& layers) { return drawLayers(gui, layers); }
    Rgba at(const uint32_t* px, int x, int y) { return pixelAt(px, 100, x, y, false); }
    // A white 20 x 20 square at (20, 40) with the given effects.
    std::string square(const std::string& effects) {
        return R"([{"type": "rect", "x": 20, "y": 40, "w": 20, "h": 20, "fill": "#ffffff",
                    "effects": )" +
               effects + "}]";
    }
};

TEST_F(Effects, DropShadowIsCastToTheRightByDefault) {
    // Angle 90 (the default) casts to the right: the shadow covers x 30..50.
    const uint32_t* px = draw(square(
        R"([{"type": "dropShadow", "color": "#ff0000", "opacity": 1, "distance": 10, "blur": 0}])"));
    EXPECT_TRUE(near(at(px, 30, 50), kWhite)) << "the layer stays on top of its shadow";
    EXPECT_TRUE(near(at(px, 45, 50), kRed, 8));
    EXPECT_TRUE(near(at(px, 15, 50), kBlack));
    EXPECT_TRUE(near(at(px, 30, 35), kBlack)) << "nothing above";
    // "opacity" 0.5 is alpha 127 of the library: half red over black.
    px = draw(square(
        R"([{"type": "dropShadow", "color": "#ff0000", "opacity": 0.5, "distance": 10, "blur": 0}])"));
    EXPECT_TRUE(near(at(px, 45, 50), {127, 0, 0, 255}, 8));
    // Angle 180 casts downwards.
    px = draw(square(
        R"([{"type": "dropShadow", "color": "#ff0000", "opacity": 1, "angle": 180, "distance": 10, "blur": 0}])"));
    EXPECT_TRUE(near(at(px, 30, 65), kRed, 8));
    EXPECT_TRUE(near(at(px, 45, 50), kBlack));
}

TEST_F(Effects, BlurSpreadsBeyondTheLayersEdge) {
    const uint32_t* px = draw(square("[]"));
    EXPECT_TRUE(near(at(px, 17, 50), kBlack));
    px = draw(square(R"([{"type": "blur"}])"));  // sigma 4
    const Rgba outside = at(px, 17, 50), inside = at(px, 30, 50);
    EXPECT_GT(outside.r, 20) << "light spreads 3 units beyond the edge";
    EXPECT_LT(outside.r, 200);
    EXPECT_GT(inside.r, 200) << "the middle stays bright";
    EXPECT_TRUE(near(at(px, 5, 50), kBlack)) << "but not without bound";
}

TEST_F(Effects, EffectsApplyInOrderAndOverTheMaskedResult) {
    // Two fills: the later one wins.
    const uint32_t* px = draw(
        square(R"([{"type": "fill", "color": "#00ff00"}, {"type": "fill", "color": "#ff0000"}])"));
    EXPECT_TRUE(near(at(px, 30, 50), kRed));
    EXPECT_TRUE(near(at(px, 10, 50), kBlack));
    // A fill over a luma-masked layer colours only what the mask keeps.
    px = draw(R"([{"type": "rect", "x": 20, "y": 20, "w": 60, "h": 60, "fill": "#ffffff",
        "effects": [{"type": "fill", "color": "#ff0000"}],
        "mask": {"mode": "luma", "layer": {"type": "group", "children": [
            {"type": "rect", "fill": "#000000"}, {"type": "rect", "w": 30, "fill": "#ffffff"}]}}}])");
    EXPECT_TRUE(near(at(px, 30, 50), kRed));
    EXPECT_TRUE(near(at(px, 65, 50), kBlack));
    // Tint maps white to its white colour; tritone maps black to its shadow colour.
    px = draw(square(R"([{"type": "tint", "white": "#0000ff"}])"));
    EXPECT_TRUE(near(at(px, 30, 50), {0, 0, 255, 255}, 4));
    px = draw(R"([{"type": "rect", "x": 20, "y": 20, "w": 60, "h": 60, "fill": "#000000",
        "effects": [{"type": "tritone", "shadow": "#00ff00", "blend": 0}]}])");
    EXPECT_TRUE(near(at(px, 50, 50), {0, 255, 0, 255}, 4));
}

TEST_F(Effects, ErrorsNameTheEffect) {
    struct Case {
        const char* effects;
        const char* error;
    } cases[] = {
        {"{}", "$.gui.layers[0].effects: must be an array of effects"},
        {R"([{"sigma": 2}])",
         "$.gui.layers[0].effects[0].type: unknown effect '' (use blur, dropShadow, fill, tint, "
         "tritone)"},
        {R"([{"type": "blur"}, {"type": "Blur"}])",
         "$.gui.layers[0].effects[1].type: unknown effect 'Blur' (use blur, dropShadow, fill, "
         "tint, tritone)"},
        {R"([3])",
         "$.gui.layers[0].effects[0].type: unknown effect '' (use blur, dropShadow, fill, tint, "
         "tritone)"},
        {R"([{"type": "blur", "sigma": "4"}])",
         "$.gui.layers[0].effects[0].sigma: must be a number"},
        {R"([{"type": "dropShadow", "color": "red"}])",
         "$.gui.layers[0].effects[0].color: invalid colour 'red' (use #rgb, #rrggbb or #rrggbbaa)"},
        {R"([{"type": "tint", "black": "#000", "white": "#12"}])",
         "$.gui.layers[0].effects[0].white: invalid colour '#12' (use #rgb, #rrggbb or #rrggbbaa)"},
        {R"([{"type": "tritone", "shadow": "#bad", "highlight": 1, "midtone": 2}])",
         "$.gui.layers[0].effects[0].midtone: colour must be a string like \"#ff8800\" or "
         "\"#ff880080\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf([&] { draw(square(c.effects)); }), c.error) << c.effects;
    EXPECT_EQ(errorOf([&] { draw(square("[]")); }), "no error");
}

// Control backgrounds, drawn on their own canvas through the renderer's internals.
class Backgrounds : public ::testing::Test {
protected:
    RecordingHost host;
    Gui::Impl impl{host};
    std::vector<uint32_t> pixels;
    int width = 0;

    // The background of a w x h control with the given style, drawn at (0, 0) on black.
    void draw(float w, float h, const std::string& style, const char* color, float radius) {
        Layer layer;
        layer.w = w;
        layer.h = h;
        PaintPtr<tvg::Scene> scene(tvg::Scene::gen());
        layer.scene = scene.get();
        impl.addBackground(layer, Json::parse(style), "$.gui.layers[0].style", color, radius);
        width = static_cast<int>(w) + 10;
        const int height = static_cast<int>(h) + 10;
        pixels.assign(static_cast<size_t>(width) * height, 0xff000000u);
        std::unique_ptr<tvg::SwCanvas> canvas(tvg::SwCanvas::gen());
        canvas->target(pixels.data(), width, width, height, tvg::ColorSpace::ARGB8888);
        canvas->add(scene.release());
        canvas->draw(false);
        canvas->sync();
    }
    Rgba at(int x, int y) { return pixelAt(pixels.data(), width, x, y, false); }
};

TEST_F(Backgrounds, RadiusDefaultsAndFills) {
    // A 120 x 24 number box: automatic radius 6, so the very corner stays empty.
    draw(120, 24, "{}", "#18181c", -1);
    EXPECT_TRUE(near(at(60, 12), {0x18, 0x18, 0x1c, 255}));
    EXPECT_TRUE(near(at(0, 0), kBlack));
    EXPECT_GT(at(1, 2).r, 15) << "inside the curve of radius 6";
    // "radius": 0 gives square corners.
    draw(120, 24, R"({"radius": 0, "background": "#ff0000"})", "#18181c", -1);
    EXPECT_TRUE(near(at(0, 0), kRed));
    // An xy pad's fixed radius 8: the same point lies outside its larger curve.
    draw(100, 100, "{}", "#18181c", 8);
    EXPECT_LT(at(1, 2).r, 10);
    EXPECT_TRUE(near(at(8, 2), {0x18, 0x18, 0x1c, 255}));
    // A gradient is laid out on the control's box.
    draw(100, 20, R"({"radius": 0, "background": {"linear": [0, 0, 1, 0],
                      "stops": [[0, "#000000"], [1, "#ffffff"]]}})",
         "#18181c", -1);
    EXPECT_LT(at(5, 10).r, 30);
    EXPECT_GT(at(95, 10).r, 225);
}

TEST_F(Backgrounds, NoneAndTransparentDrawNothingNotEvenTheBorder) {
    for (const char* none : {"none", "transparent"}) {
        draw(100, 30,
             std::string(R"({"background": ")") + none +
                 R"(", "border": {"color": "#ffffff", "width": 4}, "radius": "ignored"})",
             "#2a2d33", -1);
        EXPECT_TRUE(near(at(1, 15), kBlack)) << none;
        EXPECT_TRUE(near(at(50, 15), kBlack)) << none;
    }
    // A border is drawn on a real background.
    draw(100, 30, R"({"radius": 0, "border": {"color": "#ffffff", "width": 4}})", "#2a2d33", -1);
    EXPECT_TRUE(near(at(1, 15), kWhite));
    EXPECT_TRUE(near(at(50, 15), {0x2a, 0x2d, 0x33, 255}));
}

TEST_F(Backgrounds, ErrorsNameTheStyleKey) {
    EXPECT_EQ(errorOf([&] { draw(50, 20, R"({"background": 3})", "#000000", -1); }),
              "$.gui.layers[0].style.background: must be a colour or a gradient object");
    EXPECT_EQ(errorOf([&] { draw(50, 20, R"({"border": "#fff"})", "#000000", -1); }),
              "$.gui.layers[0].style.border: must be an object {\"color\": ..., \"width\": ...}");
    EXPECT_EQ(errorOf([&] { draw(50, 20, R"({"radius": "4"})", "#000000", -1); }),
              "$.gui.layers[0].style.radius: must be a number");
}

}  // namespace
}  // namespace orvane::gui
