// Knobs: the arc geometry, the vector style's drawing at chosen values, the picture styles'
// fallbacks, filmstrip cells and the knob's layout errors.
#include <gtest/gtest.h>

#include <cmath>

#include "gui/controls/control_geometry.h"
#include "gui/testing/control_fixture.h"

namespace orvane::gui {
namespace {

using namespace testing;  // the renderer's test helpers

struct Cubic {
    Point c1, c2, end;
};
// Records what traceArc reports, so that the geometry can be checked without a renderer. The moves
// are a list so that a second or missing moveTo shows up in its size.
struct TracedArc {
    std::vector<Point> moves;
    std::vector<Cubic> cubics;
};

// The circle is centred on the origin, so end points and handles read directly as offsets from the
// centre.
TracedArc trace(float a0, float a1, float r = 10) {
    TracedArc arc;
    traceArc(
        0, 0, r, a0, a1, [&](Point p) { arc.moves.push_back(p); },
        [&](Point c1, Point c2, Point p) {
            arc.cubics.push_back({c1, c2, p});
        });
    return arc;
}

TEST(KnobArc, SegmentCountFollowsTheSweep) {
    struct Case {
        float a0, a1;
        size_t segments;
    } cases[] = {{0, 360, 4},   {-135, 135, 3}, {135, -135, 3}, {0, 90, 1},
                 {0, 90.5f, 2}, {0, 0.005f, 0}, {10, 10, 0},    {0, -45, 1}};
    for (const Case& c : cases) {
        const TracedArc arc = trace(c.a0, c.a1);
        EXPECT_EQ(arc.cubics.size(), c.segments) << c.a0 << " to " << c.a1;
        EXPECT_EQ(arc.moves.size(), c.segments ? 1u : 0u) << "one move, or nothing at all";
    }
}

// A sweep of 360 must not be folded to 0, or a full ring would vanish.
TEST(KnobArc, AFullTurnIsAClosedRingOfFourQuarters) {
    const TracedArc arc = trace(0, 360);
    ASSERT_EQ(arc.cubics.size(), 4u);
    EXPECT_NEAR(arc.moves[0].x, 0, 1e-4);
    EXPECT_NEAR(arc.moves[0].y, -10, 1e-4) << "angle 0 is straight up";
    const Point ends[] = {{10, 0}, {0, 10}, {-10, 0}, {0, -10}};  // clockwise on screen
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(arc.cubics[i].end.x, ends[i].x, 1e-4) << i;
        EXPECT_NEAR(arc.cubics[i].end.y, ends[i].y, 1e-4) << i;
    }
    // The first quarter's handles: (4/3) tan(22.5 deg) r = 5.5228 along the tangents.
    EXPECT_NEAR(arc.cubics[0].c1.x, 5.5228f, 1e-3);
    EXPECT_NEAR(arc.cubics[0].c1.y, -10, 1e-4);
    EXPECT_NEAR(arc.cubics[0].c2.x, 10, 1e-4);
    EXPECT_NEAR(arc.cubics[0].c2.y, -5.5228f, 1e-3);
}

// The step is negative here, which also makes the handle length negative, so the first handle
// points up from (10, 0) to y = -5.5228 without a separate case for the direction.
TEST(KnobArc, AReversedRangeRunsCounterClockwise) {
    const TracedArc arc = trace(90, 0);
    ASSERT_EQ(arc.cubics.size(), 1u);
    EXPECT_NEAR(arc.moves[0].x, 10, 1e-4);
    EXPECT_NEAR(arc.cubics[0].end.y, -10, 1e-4);
    EXPECT_NEAR(arc.cubics[0].c1.y, -5.5228f, 1e-3) << "the handle leaves towards the top";
}

// The segment count is clamped while still a float, so 1e30 / 90 never reaches the cast to int.
// NaN fails the comparison with 0.01 and traces nothing.
TEST(KnobArc, HugeSweepsStayBounded) {
    EXPECT_EQ(trace(0, 1e30f).cubics.size(), 1024u);
    EXPECT_EQ(trace(0, std::nanf("")).cubics.size(), 0u);
}

TEST(StepIndex, RoundsHalvesUpAndStaysInRange) {
    struct Case {
        int count;
        float n;
        int index;
    } cases[] = {{4, 0.5f, 2},         {3, 0.25f, 1}, {5, 1, 4},    {2, 0.49f, 0}, {2, 0.5f, 1},
                 {3, 0.75f, 2},        {3, 0.74f, 1}, {4, 1.5f, 3}, {4, -1, 0},    {1, 0.9f, 0},
                 {4, std::nanf(""), 0}};
    for (const Case& c : cases)
        EXPECT_EQ(stepIndex(c.count, c.n), c.index) << c.count << " " << c.n;
}

// The 64 x 64 knob fills the canvas, so R is 32 and the centre is (32, 32); the distances in these
// tests follow from that.
class Knob : public ControlFixture {
protected:
    Knob() {
        width = height = 64;
        host.addParam(makeParam("v", 0, 1, 0.5));
    }
    // An empty style text leaves the "style" member out altogether, which is how the default knob
    // is tested.
    std::vector<uint32_t> knob(const std::string& style, double value) {
        set(0, value);
        return draw(R"([{"type": "knob", "param": "v", "w": 64, "h": 64)" +
                    (style.empty() ? "" : ", \"style\": " + style) + "}]");
    }
    // The pixel on the ring (radius 28.16 about (32, 32)) at an angle clockwise from up.
    Rgba ring(const std::vector<uint32_t>& px, float angle) {
        // The point is cut down to whole pixels. The ring's stroke is 4 wide by default, so that
        // pixel still lies within it.
        const Point p = pointAt(32, 32, 28.16f, angle);
        return at(px, static_cast<int>(p.x), static_cast<int>(p.y));
    }
    // Counts pixels over the whole canvas with a loose tolerance of 40, so that a small dot
    // anywhere is found and not just one at the probed angles.
    int purplePixels(const std::vector<uint32_t>& px) {
        int n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) n += near(at(px, x, y), kPurple, 40);
        return n;
    }
};

TEST_F(Knob, DefaultVectorKnobAtTheMiddle) {
    const auto px = knob("", 0.5);
    // The value arc covers -135..0 on radius 28.16; the track shows from 0 to 135.
    EXPECT_TRUE(near(ring(px, -90), kPurple, 6));
    EXPECT_TRUE(near(ring(px, -45), kPurple, 6));
    EXPECT_TRUE(near(ring(px, 45), kTrack, 6));
    EXPECT_TRUE(near(ring(px, 90), kTrack, 6));
    EXPECT_TRUE(near(ring(px, 180), kBlack)) << "the gap at the bottom";
    // The pointer points straight up, from 5.76 to 19.84 above the centre.
    for (int y : {14, 19, 25}) {
        EXPECT_TRUE(near(at(px, 31, y), kPointer, 6)) << y;
        EXPECT_TRUE(near(at(px, 32, y), kPointer, 6)) << y;
    }
    // The round cap reaches 1.5 past the inner end at y = 26.24, to about 27.7, so row 29 is
    // clear.
    EXPECT_TRUE(near(at(px, 32, 29), kBlack)) << "the pointer starts 5.76 from the centre";
    // The tip is at y = 12.16 and its cap reaches about 10.7, while the ring's inner edge is near
    // 5.8. Row 8 is in the gap between them.
    EXPECT_TRUE(near(at(px, 32, 8), kBlack)) << "and ends 19.84 from it";
    EXPECT_TRUE(near(at(px, 45, 32), kBlack)) << "no body without 'body'";
}

// At 0 the start and value angles are equal, so no path is traced and the track shows at its very
// start. At 1 the probes stop one degree short of each end.
TEST_F(Knob, ValueArcAtTheEndsOfTheRange) {
    auto px = knob("", 0);
    EXPECT_EQ(purplePixels(px), 0) << "no value arc, not even a round-cap dot, at 0";
    EXPECT_TRUE(near(ring(px, -135), kTrack, 6));
    px = knob("", 1);
    for (float a : {-134.0f, -90.0f, 0.0f, 90.0f, 134.0f})
        EXPECT_TRUE(near(ring(px, a), kPurple, 6)) << a;
}

// The middle of -135 to 135 is 0, so the value 0 fills the left half and 1 the right half, while
// 0.5 has no sweep and draws no purple.
TEST_F(Knob, BipolarArcGrowsFromTheMiddle) {
    auto px = knob(R"({"bipolar": true})", 0.5);
    EXPECT_EQ(purplePixels(px), 0);
    px = knob(R"({"bipolar": true})", 0);
    EXPECT_TRUE(near(ring(px, -90), kPurple, 6));
    EXPECT_TRUE(near(ring(px, 45), kTrack, 6));
    px = knob(R"({"bipolar": true})", 1);
    EXPECT_TRUE(near(ring(px, 90), kPurple, 6));
    EXPECT_TRUE(near(ring(px, -45), kTrack, 6));
}

TEST_F(Knob, AnglesFullRingAndReversedSweep) {
    auto px = knob(R"({"angle": [0, 360]})", 1);
    for (float a = 0; a < 360; a += 30) EXPECT_TRUE(near(ring(px, a), kPurple, 6)) << a;
    // The value angle is 135 - 270 * 0.5 = 0, so the arc passes 90 on the right and leaves the
    // left side as bare track.
    px = knob(R"({"angle": [135, -135]})", 0.5);
    EXPECT_TRUE(near(ring(px, 90), kPurple, 6)) << "counter-clockwise from 135 down to 0";
    EXPECT_TRUE(near(ring(px, -90), kTrack, 6));
}

TEST_F(Knob, PointerAndBodyOptions) {
    // Sums the red channel along row 16, which crosses the pointer between y = 12.16 and 26.24.
    // The sum is about width times brightness however antialiasing spreads the line over its
    // columns: 3 * 236 = 708 for the default.
    auto rowSum = [&](const std::vector<uint32_t>& px) {
        int sum = 0;
        for (int x = 26; x < 38; ++x) sum += at(px, x, 16).r;
        return sum;
    };
    EXPECT_NEAR(rowSum(knob("", 0.5)), 3 * 0xec, 40) << "white-ish, 3 wide";
    // An empty object is still a given pointer, so it takes the stroke reader's white and width 1,
    // not the knob's own defaults; false removes the pointer.
    EXPECT_NEAR(rowSum(knob(R"({"pointer": {}})", 0.5)), 255, 40) << "white, 1 wide";
    EXPECT_EQ(rowSum(knob(R"({"pointer": false})", 0.5)), 0);
    const auto px = knob(R"({"body": {}})", 0.5);
    // The disc's radius is 0.72 * 32 = 23.04. Column 45 is about 13 from the centre and inside it;
    // column 57 is about 25 away, between the disc and the ring's inner edge at 26.16.
    EXPECT_TRUE(near(at(px, 45, 32), kSurface)) << "a disc of 0.72 R under the track";
    EXPECT_TRUE(near(at(px, 57, 32), kBlack));
    EXPECT_TRUE(near(ring(knob(R"({"track": {"width": 6}})", 0.5), 90), kWhite, 6))
        << "a given stroke object takes the stroke reader's defaults";
}

// The styles carry members that would show if they were kept: angles 0 to 90 would tilt the
// pointer to 45 degrees at 0.5, a bipolar arc would be empty there, and one frame would be an
// error.
TEST_F(Knob, PictureStylesWithoutTheirPictureDrawTheDefaultVectorKnob) {
    for (const char* style :
         {R"({"kind": "rotate", "angle": [0, 90], "bipolar": true})",
          R"({"kind": "filmstrip", "frames": 1})", R"({"kind": "lottie", "frames": [3, 4]})"}) {
        const auto px = knob(style, 0.5);
        EXPECT_TRUE(near(at(px, 32, 19), kPointer, 6)) << style << ": default angles";
        EXPECT_TRUE(near(ring(px, -45), kPurple, 6)) << style << ": not bipolar";
    }
}

TEST_F(Knob, FilmstripShowsTheCellOfTheValue) {
    // Five 50 x 50 cells stacked: red, green, blue, white, grey.
    const std::string svg =
        "<svg xmlns='http://www.w3.org/2000/svg' width='50' height='250'>"
        "<rect y='0' width='50' height='50' fill='#ff0000'/>"
        "<rect y='50' width='50' height='50' fill='#00ff00'/>"
        "<rect y='100' width='50' height='50' fill='#0000ff'/>"
        "<rect y='150' width='50' height='50' fill='#ffffff'/>"
        "<rect y='200' width='50' height='50' fill='#808080'/></svg>";
    // The 5.9 frames must be cut to 5, or the cells would not line up with the picture's five
    // squares.
    auto strip = [&](double value) {
        set(0, value);
        return draw(R"([{"type": "knob", "param": "v", "w": 50, "h": 50, "style":
            {"kind": "filmstrip", "frames": 5.9, "svg": ")" +
                    svg + "\"}}]");
    };
    // A first draw finds out whether the build can load pictures. That one message skips the test;
    // another error must fail at the ASSERT below instead of being skipped as well.
    const std::string error = errorOf([&] { strip(0); });
    if (error.find("not available in this build yet") != std::string::npos)
        GTEST_SKIP() << "pictures are not part of this build: " << error;
    ASSERT_EQ(error, "no error");
    // With five cells the index is 4 n rounded: 0.12 gives 0.48 and cell 0, 0.13 gives 0.52 and
    // cell 1, 0.8 gives 3.2 and cell 3.
    struct Case {
        double value;
        Rgba colour;
    } cases[] = {{0, kRed},
                 {0.12, kRed},
                 {0.13, {0, 255, 0, 255}},
                 {0.5, {0, 0, 255, 255}},
                 {0.8, kWhite},
                 {1, {128, 128, 128, 255}}};
    for (const Case& c : cases) {
        const auto px = strip(c.value);
        EXPECT_TRUE(near(at(px, 25, 25), c.colour)) << c.value;
        // Row 55 is below the 50 high cell but still on the 64 high canvas, so the next frame
        // would show here if the clip were missing.
        EXPECT_TRUE(near(at(px, 25, 55), kBlack)) << "clipped to one cell";
    }
}

TEST_F(Knob, RotateStyleTurnsThePictureAboutTheCentre) {
    // A red mark 24 above the centre of a 64 x 64 picture.
    const std::string svg =
        "<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64'>"
        "<rect x='28' y='4' width='8' height='8' fill='#ff0000'/></svg>";
    auto turned = [&](double value) {
        set(0, value);
        return draw(R"([{"type": "knob", "param": "v", "w": 64, "h": 64, "style":
            {"kind": "rotate", "svg": ")" +
                    svg + "\"}}]");
    };
    const std::string error = errorOf([&] { turned(0); });
    if (error.find("not available in this build yet") != std::string::npos)
        GTEST_SKIP() << "pictures are not part of this build: " << error;
    ASSERT_EQ(error, "no error");
    // The angles are -135 + 270 n, so 0.75 gives 67.5.
    struct Case {
        double value;
        float angle;
    } cases[] = {{0, -135}, {0.5, 0}, {1, 135}, {0.75, 67.5f}};
    for (const Case& c : cases) {
        const auto px = turned(c.value);
        // The mark's centre is at (32, 8) in the picture, 24 from the knob's centre, and a turn
        // about that centre keeps the distance.
        const Point mark = pointAt(32, 32, 24, c.angle);
        EXPECT_TRUE(near(at(px, static_cast<int>(mark.x), static_cast<int>(mark.y)), kRed, 10))
            << c.value;
        // The mark must also have left its place at the top unless the angle is 0, which a second
        // copy drawn without the turn would break.
        EXPECT_TRUE(near(at(px, 32, 8), c.angle == 0 ? kRed : kBlack, 10)) << c.value;
    }
}

// The filmstrip cases name an image so that they do not fall back to the vector knob, and the
// frame count is refused before that file is loaded. 1.9 is compared before its fraction is
// dropped and is below 2 either way. "Vector" shows that style names are matched by exact case.
TEST_F(Knob, LayoutErrors) {
    expectLoadErrors({
        {R"({"type": "knob"})", "$.gui.layers[0]: missing 'param' (the id of a parameter)"},
        {R"({"type": "knob", "param": "v", "style": {"kind": "Vector"}})",
         "$.gui.layers[0].style.kind: unknown knob style 'Vector' (use vector, rotate, filmstrip, "
         "lottie)"},
        {R"({"type": "knob", "param": "v", "style": {"kind": "filmstrip", "frames": 1.9, "image": "s.png"}})",
         "$.gui.layers[0].style.frames: a filmstrip needs at least 2 frames"},
        {R"({"type": "knob", "param": "v", "style": {"kind": "filmstrip", "image": "s.png"}})",
         "$.gui.layers[0].style.frames: a filmstrip needs at least 2 frames"},
        {R"({"type": "knob", "param": "v", "drag": "far"})",
         "$.gui.layers[0].drag: must be a number"},
        {R"({"type": "knob", "param": "v", "style": {"ring": "0.5"}})",
         "$.gui.layers[0].style.ring: must be a number"},
        {R"({"type": "knob", "param": "v", "style": {"bipolar": 1}})",
         "$.gui.layers[0].style.bipolar: must be true or false"},
        {R"({"type": "knob", "param": "v", "style": {"pointer": {"length": true}}})",
         "$.gui.layers[0].style.pointer.length: must be a number"},
        {R"({"type": "knob", "param": "v", "style": {"body": {"radius": "r"}}})",
         "$.gui.layers[0].style.body.radius: must be a number"},
        {R"({"type": "knob", "param": "v", "style": {"angle": [10]}})",
         "$.gui.layers[0].style.angle: must be [start, end] in degrees"},
        {R"({"type": "knob", "param": "v", "style": "vector"})",
         "$.gui.layers[0].style: must be an object"},
    });
}

}  // namespace
}  // namespace orvane::gui
