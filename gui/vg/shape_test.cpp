/*
 * Draws shapes with various paths, fills and strokes and compares chosen pixels with the expected
 * colours. The fixture supplies a canvas in the pixel format under test, and the list at the end
 * runs each test in both formats. Pixels are read back as straight RGBA, so one set of expected
 * values serves both. A shape is set up completely before the canvas is drawn, and neither shapes
 * added to the canvas nor gradients given to a shape are freed by the tests.
 */
#include <vector>

#include "gui/vg/testing/probe_canvas.h"
#include "gui/vg/vector_graphics.h"

namespace tvg {
namespace {

using testing::EngineTest;
using testing::kClear;
using testing::near;
using testing::ProbeCanvas;
using testing::Rgba;

constexpr Rgba kGreen{0, 200, 0, 255};

class ShapeDrawing : public EngineTest, public ::testing::WithParamInterface<ColorSpace> {
protected:
    // A new fixture object is made for each test and format, so every run starts with its own
    // canvas.
    ProbeCanvas pc{100, 100, GetParam()};
};

TEST_P(ShapeDrawing, RectangleCoversExactlyItsBox) {
    Shape* s = Shape::gen();
    // The box spans x 10 to 40 and y 10 to 30 on whole pixel borders. The last covered pixel is
    // therefore (39, 29), and no edge is partly covered.
    s->appendRect(10, 10, 30, 20);
    s->fill(0, 200, 0);
    pc.add(s);
    pc.draw();
    EXPECT_TRUE(near(pc.at(10, 10), kGreen));
    EXPECT_TRUE(near(pc.at(39, 29), kGreen));
    EXPECT_TRUE(near(pc.at(9, 15), kClear));
    EXPECT_TRUE(near(pc.at(40, 15), kClear));
    EXPECT_TRUE(near(pc.at(20, 30), kClear));
}

TEST_P(ShapeDrawing, RoundedRectangleCutsItsCorners) {
    Shape* s = Shape::gen();
    // The first corner's arc has its centre at (20, 20). The middle of pixel (10, 10) is about
    // 13.4 from it, beyond the radius of 10, and that of (13, 13) about 9.2, just inside.
    s->appendRect(10, 10, 40, 40, 10, 10);
    s->fill(0, 200, 0);
    pc.add(s);
    pc.draw();
    EXPECT_TRUE(near(pc.at(10, 10), kClear)) << "outside the corner arc";
    EXPECT_TRUE(near(pc.at(48, 48), kClear));
    EXPECT_TRUE(near(pc.at(10, 30), kGreen)) << "straight edge between the arcs";
    EXPECT_TRUE(near(pc.at(13, 13), kGreen)) << "inside the arc";
}

TEST_P(ShapeDrawing, CornerRadiiAreClampedToHalfTheSide) {
    Shape* s = Shape::gen();
    // The radii shrink to 20 and 10, half of each side. Pixel (2, 2) then gives (17.5 / 20)² +
    // (7.5 / 10)², about 1.33, which is above 1 and so outside the ellipse.
    s->appendRect(0, 0, 40, 20, 100, 100);  // becomes the ellipse inside the box
    s->fill(0, 200, 0);
    pc.add(s);
    pc.draw();
    EXPECT_TRUE(near(pc.at(3, 10), kGreen));
    EXPECT_TRUE(near(pc.at(20, 1), kGreen));
    EXPECT_TRUE(near(pc.at(2, 2), kClear));
    EXPECT_TRUE(near(pc.at(37, 17), kClear));
}

TEST_P(ShapeDrawing, EllipseFillsInsideItsRadiiOnly) {
    Shape* s = Shape::gen();
    s->appendCircle(50, 50, 30, 20);
    s->fill(0, 200, 0);
    pc.add(s);
    pc.draw();
    EXPECT_TRUE(near(pc.at(50, 50), kGreen));
    EXPECT_TRUE(near(pc.at(50, 31), kGreen));
    EXPECT_TRUE(near(pc.at(21, 50), kGreen));
    EXPECT_TRUE(near(pc.at(50, 28), kClear));
    EXPECT_TRUE(near(pc.at(22, 32), kClear)) << "corner of the bounding box";
}

TEST_P(ShapeDrawing, StrokeDefaultsAreSquareCapsAndBevelJoins) {
    // An open path: right from (20, 50) to (60, 50), then up to (60, 20); 10 wide.
    struct Case {
        const char* what;
        bool setCap, setJoin;
        StrokeCap cap;
        StrokeJoin join;
        Rgba beforeStart;  // (16, 50): inside a square cap, outside a butt one
        Rgba outerCorner;  // (64, 54): inside a miter join, cut off by a bevel
    } cases[] = {
        {"defaults", false, false, {}, {}, kGreen, kClear},
        {"butt cap", true, false, StrokeCap::Butt, {}, kClear, kClear},
        {"miter join", false, true, {}, StrokeJoin::Miter, kGreen, kGreen},
    };
    for (const Case& c : cases) {
        ProbeCanvas local(100, 100, GetParam());
        Shape* s = Shape::gen();
        s->moveTo(20, 50);
        s->lineTo(60, 50);
        s->lineTo(60, 20);
        s->strokeWidth(10);
        s->strokeFill(0, 200, 0);
        // The setters are skipped unless the case asks for them, so the defaults are really tested
        // and the {} entries are never used.
        if (c.setCap) s->strokeCap(c.cap);
        if (c.setJoin) s->strokeJoin(c.join);
        local.add(s);
        local.draw();
        EXPECT_TRUE(near(local.at(16, 50), c.beforeStart)) << c.what;
        EXPECT_TRUE(near(local.at(64, 54), c.outerCorner)) << c.what;
        EXPECT_TRUE(near(local.at(40, 46), kGreen)) << c.what << ": along the line";
        // The point lies inside the triangle that closing the path would form, so a stray fill
        // would show here.
        EXPECT_TRUE(near(local.at(40, 40), kClear)) << c.what << ": open path, nothing filled";
    }
}

TEST_P(ShapeDrawing, DashesLeaveGapsInTheStroke) {
    Shape* s = Shape::gen();
    s->moveTo(0, 50);
    s->lineTo(100, 50);
    s->strokeWidth(4);
    s->strokeFill(0, 200, 0);
    // Butt caps keep the dashes at their exact lengths: 0 to 10 and 20 to 30 are drawn, 10 to 20
    // is not. Square caps would add 2 at each end and narrow the gap to 6.
    s->strokeCap(StrokeCap::Butt);
    const float dash[] = {10, 10};
    ASSERT_EQ(s->strokeDash(dash, 2), Result::Success);
    const float bad[] = {5, -1};
    // The refused pattern comes after the good one, so the pixels below also show that the first
    // pattern is still in use.
    EXPECT_EQ(s->strokeDash(bad, 2), Result::InvalidArguments);
    pc.add(s);
    pc.draw();
    EXPECT_TRUE(near(pc.at(5, 50), kGreen));
    EXPECT_TRUE(near(pc.at(15, 50), kClear));
    EXPECT_TRUE(near(pc.at(25, 50), kGreen));
}

TEST_P(ShapeDrawing, DashesTooManyToCutAreDrawnAsAThinnedSolidStroke) {
    // Cut into dashes, each would take cairo from a second to minutes: a line to x = 1e6 with
    // dashes of 1, a rectangle of 2e6 with an odd pattern (which alternates: half of it is
    // drawn), and the same beyond what cairo can place at all (a line to 1e9, a rectangle of
    // 1e30), which then draw nothing.
    struct Case {
        float x, y, w, h;
        std::vector<float> dashes;
    } cases[] = {
        {0, 20, 1e6f, 0, {1, 1}},
        {-1e6f, 60, 2e6f, 1e6f, {3}},
        {0, 90, 1e9f, 0, {1, 1}},
        {-1e30f, 95, 2e30f, 1e30f, {3}},
    };
    for (const Case& c : cases) {
        Shape* s = Shape::gen();
        // A zero height marks a case that is a plain horizontal line.
        if (c.h == 0) {
            s->moveTo(c.x, c.y);
            s->lineTo(c.x + c.w, c.y);
        } else {
            // The left, right and bottom edges fall far outside the canvas, so only the top edge
            // at y can be seen.
            s->appendRect(c.x, c.y, c.w, c.h);
        }
        s->strokeDash(c.dashes.data(), static_cast<uint32_t>(c.dashes.size()));
        s->strokeWidth(4);
        s->strokeFill(0, 200, 0);
        s->strokeCap(StrokeCap::Butt);
        pc.add(s);
    }
    pc.draw();
    // Both patterns draw half of the length, hence alpha 128. Neighbouring columns are probed
    // because real dashes of 1 would make one full and the next clear, whereas a thinned solid
    // stroke gives both the same value.
    for (int x : {10, 11, 50, 51}) {
        EXPECT_TRUE(near(pc.at(x, 20), {0, 200, 0, 128}, 4)) << x;
        EXPECT_TRUE(near(pc.at(x, 60), {0, 200, 0, 128}, 4)) << x;
    }
}

TEST_P(ShapeDrawing, ResetClearsThePathButKeepsFillAndStroke) {
    Shape* s = Shape::gen();
    s->appendRect(0, 0, 20, 20);
    s->fill(0, 200, 0);
    s->strokeWidth(2);
    s->strokeFill(0, 0, 255);
    ASSERT_EQ(s->reset(), Result::Success);
    // The new box does not overlap the old one, so ink at (10, 10) could only come from the
    // cleared path.
    s->appendRect(50, 50, 20, 20);
    pc.add(s);
    pc.draw();
    EXPECT_TRUE(near(pc.at(10, 10), kClear));
    EXPECT_TRUE(near(pc.at(60, 60), kGreen));
    // A stroke 2 wide straddles the edge at x = 50 and covers 49 to 51, so this pixel is fully
    // blue.
    EXPECT_TRUE(near(pc.at(50, 60), {0, 0, 255, 255})) << "stroke on the edge";
}

TEST_P(ShapeDrawing, LinearGradientRunsBetweenItsPointsAndPadsBeyond) {
    Shape* s = Shape::gen();
    s->appendRect(0, 0, 100, 10);
    LinearGradient* g = LinearGradient::gen();
    // Colours are sampled at pixel centres: for x = 50 the position is (50.5 - 10) / 80, about
    // 0.506, which gives red 126 and blue 129.
    g->linear(10, 0, 90, 0);
    const Fill::ColorStop stops[] = {{0, 255, 0, 0, 255}, {1, 0, 0, 255, 255}};
    g->colorStops(stops, 2);
    s->fill(g);
    pc.add(s);
    pc.draw();
    EXPECT_TRUE(near(pc.at(2, 5), {255, 0, 0, 255})) << "padded start";
    EXPECT_TRUE(near(pc.at(10, 5), {254, 0, 1, 255}));
    EXPECT_TRUE(near(pc.at(50, 5), {126, 0, 129, 255})) << "centre";
    EXPECT_TRUE(near(pc.at(89, 5), {1, 0, 254, 255}));
    EXPECT_TRUE(near(pc.at(97, 5), {0, 0, 255, 255})) << "padded end";
}

TEST_P(ShapeDrawing, RadialGradientRunsFromCentreToRadius) {
    Shape* s = Shape::gen();
    s->appendRect(0, 0, 100, 100);
    RadialGradient* g = RadialGradient::gen();
    // The ramp ends 40 from the centre. The middle of pixel (70, 50) is 20.5 away, about 0.51 of
    // the ramp, leaving 0.49 * 255, roughly 124.
    g->radial(50, 50, 40, 50, 50, 0);
    const Fill::ColorStop stops[] = {{0, 255, 255, 255, 255}, {1, 0, 0, 0, 255}};
    g->colorStops(stops, 2);
    s->fill(g);
    pc.add(s);
    pc.draw();
    EXPECT_TRUE(near(pc.at(50, 50), {252, 252, 252, 255}, 4)) << "centre (pixel centre 0.7 away)";
    EXPECT_TRUE(near(pc.at(70, 50), {124, 124, 124, 255}, 4)) << "halfway out";
    EXPECT_TRUE(near(pc.at(95, 50), {0, 0, 0, 255})) << "padded beyond the radius";
}

TEST_P(ShapeDrawing, FillAlphaAndPaintOpacityMultiply) {
    Shape* s = Shape::gen();
    s->appendRect(0, 0, 10, 10);
    s->fill(0, 200, 0, 128);
    s->opacity(128);
    pc.add(s);
    pc.draw();
    // 128 * 128 / 255 is about 64. The colour is read back unpremultiplied, so green stays at 200.
    EXPECT_TRUE(near(pc.at(5, 5), {0, 200, 0, 64}));
}

TEST_P(ShapeDrawing, TranslucentStrokedShapeDoesNotShowItsFillThroughTheStroke) {
    Shape* s = Shape::gen();
    s->appendRect(20, 20, 40, 40);
    s->fill(255, 0, 0);
    s->strokeWidth(10);
    s->strokeFill(0, 0, 255);
    // Opacity has to act on fill and stroke taken together. The stroke covers x 15 to 25 and the
    // fill starts at 20, so fading each on its own would let red through at pixel 21.
    s->opacity(128);
    pc.add(s);
    pc.draw();
    EXPECT_TRUE(near(pc.at(21, 40), {0, 0, 255, 128})) << "inner half of the stroke, over the fill";
    EXPECT_TRUE(near(pc.at(40, 40), {255, 0, 0, 128}));
}

// Each TEST_P above runs once per format, and colourSpaceName supplies the suffix that tells the
// runs apart.
INSTANTIATE_TEST_SUITE_P(BothColourSpaces, ShapeDrawing,
                         ::testing::Values(ColorSpace::ARGB8888, ColorSpace::ABGR8888S),
                         testing::colourSpaceName);

}  // namespace
}  // namespace tvg
