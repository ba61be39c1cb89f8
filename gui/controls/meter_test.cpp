// The meter control: its defaults and errors, the bar, needle and fallback looks, and the
// ballistics over ticks (instant rise, linear fall, no redraw for tiny moves, one host reading
// per slot per tick).
#include <gtest/gtest.h>

#include <cmath>

#include "gui/gui_impl.h"
#include "gui/testing/gui_fixture.h"

namespace orvane::gui {
namespace {

using namespace testing;  // the renderer's test helpers

constexpr Rgba kBlack{0, 0, 0, 255};
constexpr Rgba kGreen{0x3d, 0xdc, 0x84, 255};

// The constructor registers three meters before a test loads its layout, since building a meter
// looks up its source name. The returned slot numbers follow the order of registration, 0 to 2,
// and index host.meterReadings. The second argument is the first reading, so out.peak starts at 1,
// which is 0 dB and a full bar.
class Meter : public ::testing::Test {
protected:
    // Must stay above gui: members are built in order and destroyed in reverse, so the host exists
    // before the renderer that takes it and outlives it.
    RecordingHost host;
    Gui::Impl gui{host};
    int peak = host.addMeter("out.peak", 1);
    int gr = host.addMeter("comp.gr", 0);
    int peakL = host.addMeter("in.peakL", 1);

    // 100 x 100 on black.
    void load(const std::string& layers) {
        gui.load(projectWithGui(R"({"size": [100, 100], "background": "#000000", "layers": )" +
                                layers + "}"));
    }
    std::string loadError(const std::string& layers) {
        return errorOf([&] { load(layers); });
    }
    // Layers of the layout's top level, in layout order; at() throws on a bad index instead of
    // reading past the end.
    Layer& top(size_t i) { return *gui.root->children.at(i); }
    // No time passes in the tick, yet the first level still shows: a fresh meter holds -1000, so
    // the first reading counts as a rise, and rises need no time.
    const uint32_t* draw() {
        gui.tick(0);
        return gui.render(100, 100);
    }
    // The row width is fixed at 100, so this reads correctly only from a 100 x 100 render.
    Rgba at(const uint32_t* px, int x, int y) { return pixelAt(px, 100, x, y, false); }
};

// Peak sources are in decibels with -60..0 and a fall of 30 per second; comp.gr is linear with
// 0..24 and 40 per second. Keys in the layout override each of these.
TEST_F(Meter, SourceNameAndShapeChooseTheDefaults) {
    struct Case {
        const char* layer;
        bool db;
        float low, high, fall;
        bool vertical;
    };
    // Edge cases among the rows: a square meter is vertical because the builder tests h >= w;
    // "Vertical" with a capital is not equal to "vertical", so that tall meter turns horizontal;
    // and true in a range is read as the number 1.
    const Case cases[] = {
        {R"({"type": "meter", "source": "out.peak", "w": 20, "h": 100})", true, -60, 0, 30, true},
        {R"({"type": "meter", "source": "comp.gr", "w": 100, "h": 20})", false, 0, 24, 40, false},
        {R"({"type": "meter", "source": "in.peakL", "w": 50, "h": 50})", true, -60, 0, 30, true},
        {R"({"type": "meter", "source": "out.peak", "w": 20, "h": 100, "orientation": "Vertical",
             "range": [-40, 6], "fall": 12})",
         true, -40, 6, 12, false},
        {R"({"type": "meter", "source": "comp.gr", "range": [true, 3]})", false, 1, 3, 40, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer);
        load(std::string("[") + c.layer + "]");
        const Layer& m = top(0);
        EXPECT_EQ(m.kind, ControlKind::Meter);
        EXPECT_EQ(m.meterDb, c.db);
        EXPECT_EQ(m.meterLow, c.low);
        EXPECT_EQ(m.meterHigh, c.high);
        EXPECT_EQ(m.meterFall, c.fall);
        EXPECT_EQ(m.vertical, c.vertical);
        // The held level before any tick lies below even silence, which reads as -120 dB, so the
        // first tick jumps straight to the reading.
        EXPECT_EQ(m.meterHeld, -1000);
    }
}

TEST_F(Meter, BadLayoutsNameTheirPath) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"type": "meter"})",
         R"($.gui.layers[0]: needs 'source' (e.g. "out.peak", "in.peakL", "comp.gr"))"},
        {R"({"type": "meter", "source": ""})",
         R"($.gui.layers[0]: needs 'source' (e.g. "out.peak", "in.peakL", "comp.gr"))"},
        {R"({"type": "meter", "source": 3})", "$.gui.layers[0].source: must be a string"},
        {R"({"type": "meter", "source": "out.rms"})",
         "$.gui.layers[0].source: unknown meter 'out.rms'"},
        {R"({"type": "meter", "source": "out.peak", "range": [0]})",
         "$.gui.layers[0].range: must be [low, high]"},
        {R"({"type": "meter", "source": "out.peak", "fall": "fast"})",
         "$.gui.layers[0].fall: must be a number"},
        {R"({"type": "meter", "source": "out.peak", "style": {"kind": "dial"}})",
         "$.gui.layers[0].style.kind: unknown meter style 'dial' (use bar, needle, filmstrip)"},
        {R"({"type": "meter", "source": "out.peak", "style": {"kind": "needle"}})",
         "$.gui.layers[0].style: a needle meter needs 'needle' (a layer definition)"},
        {R"({"type": "meter", "source": "out.peak", "style": {"fill": "#12"}})",
         "$.gui.layers[0].style.fill: "},
        {R"({"type": "meter", "source": "out.peak",
             "style": {"kind": "needle", "needle": {"type": "blob"}}})",
         "$.gui.layers[0].style.needle.type: unknown layer type 'blob'"},
    };
    // rfind with position 0 matches only at the start, so each expected text is a prefix. Entries
    // that end in ": " fix the path and leave the rest of the message open.
    for (const auto& [layer, error] : cases) {
        SCOPED_TRACE(layer);
        EXPECT_EQ(loadError(std::string("[") + layer + "]").rfind(error, 0), 0u)
            << loadError(std::string("[") + layer + "]");
    }
    // Only the failure itself is required here, not its wording: errorOf gives "no error" when the
    // load succeeds.
    EXPECT_NE(loadError(R"([{"type": "meter", "source": "out.peak",
                             "style": {"kind": "needle", "needle": {"type": "rect"},
                                       "angle": [-45]}}])"),
              "no error")
        << "a needle angle needs both ends";
}

// The gradient spans the whole box and only the clip moves. With n = 6 / 24 = 0.25 the vertical
// bar shows from y 75 down to 100, and the 30 wide one from x 0 to 7.5, so x 5 is fill and x 9 is
// panel.
TEST_F(Meter, BarShowsTheFixedGradientUpToTheLevel) {
    host.meterReadings[gr] = 6;  // a quarter of 0..24
    load(R"([{"type": "meter", "source": "comp.gr", "x": 40, "w": 20, "h": 100,
              "style": {"radius": 0}},
             {"type": "meter", "source": "comp.gr", "y": 0, "w": 30, "h": 10,
              "style": {"radius": 0, "background": "#ffffff", "fill": "#ff0000"}}])");
    const uint32_t* px = draw();
    EXPECT_TRUE(near(at(px, 50, 98), kGreen, 12)) << "green at the empty end";
    EXPECT_TRUE(near(at(px, 50, 77), {118, 218, 113, 255}, 8))
        << "at 0.23 of the length, 0.31 of the way from green to yellow";
    EXPECT_TRUE(near(at(px, 50, 73), kBlack)) << "above the level";
    EXPECT_TRUE(near(at(px, 5, 5), {255, 0, 0, 255}));
    EXPECT_TRUE(near(at(px, 9, 5), {255, 255, 255, 255})) << "the panel past the level";

    host.meterReadings[gr] = 0;
    // 100 seconds at 40 per second is far more than the fall from 6 needs, so the level ends at
    // the reading 0. The clip then has no height, and this meter has no panel, which leaves the
    // black background.
    gui.tick(100);
    px = gui.render(100, 100);
    for (int y = 1; y < 100; y += 7) EXPECT_TRUE(near(at(px, 50, y), kBlack)) << y;
}

// The builder replaces the whole style along with the kind when the picture is missing. The blue
// fill must therefore not appear: the default green to red gradient does.
TEST_F(Meter, FilmstripWithoutPictureFallsBackToTheDefaultBar) {
    host.meterReadings[peak] = 1;
    load(R"([{"type": "meter", "source": "out.peak", "w": 20, "h": 100,
              "style": {"kind": "filmstrip", "frames": 8, "radius": 0, "fill": "#0000ff"}}])");
    const uint32_t* px = draw();
    EXPECT_TRUE(near(at(px, 10, 97), kGreen, 12));
    EXPECT_TRUE(near(at(px, 10, 2), {254, 91, 76, 255}, 6))
        << "nearly red at the full end (0.9 of the way from yellow)";
}

// The angle is start + (end - start) * n, so 24 of 24 gives -30 + 120 = 90, and the layout's own
// rotation of 7 is overwritten. The needle is built before the layer's "children", which makes it
// child 0.
TEST_F(Meter, NeedleTurnsWithTheLevelInTheSameTick) {
    host.meterReadings[gr] = 24;
    load(R"([{"type": "meter", "source": "comp.gr", "w": 100, "h": 100,
              "style": {"kind": "needle", "angle": [-30, 90],
                        "needle": {"type": "rect", "x": 48, "y": 10, "w": 4, "h": 40,
                                   "anchor": [0.5, 1], "rotation": 7}},
              "children": [{"type": "rect", "w": 10, "h": 10}]}])");
    Layer& meter = top(0);
    ASSERT_EQ(meter.children.size(), 2u);
    Layer& needle = *meter.children[0];
    EXPECT_EQ(needle.path, "$.gui.layers[0].style.needle");
    gui.tick(0);
    EXPECT_FLOAT_EQ(needle.rotation, 90);
    // Turned 90 degrees about its foot (50, 50): the needle lies from (50, 48) to (90, 52).
    EXPECT_NEAR(needle.world.mapX(0, 0), 90, 1e-3);
    // The corner starts 2 left of and 40 above the foot; a quarter turn clockwise puts it 40 right
    // and 2 above, at (90, 48).
    EXPECT_NEAR(needle.world.mapY(0, 0), 48, 1e-3);
    host.meterReadings[gr] = 6;
    gui.tick(1);  // falls 40 per second: at once to the reading
    // A quarter of the range: -30 + 120 * 0.25 = 0, so the needle stands upright with its corner
    // back at x 48.
    EXPECT_FLOAT_EQ(needle.rotation, 0);
    EXPECT_NEAR(needle.world.mapX(0, 0), 48, 1e-3);
}

TEST_F(Meter, PeakRisesAtOnceAndFallsThirtyDecibelsPerSecond) {
    load(R"([{"type": "meter", "source": "out.peak", "w": 20, "h": 100}])");
    Layer& m = top(0);
    gui.tick(0);
    EXPECT_EQ(m.lastNorm, 1);
    host.meterReadings[peak] = 0;  // silence
    // Each half second takes 15 dB off a 60 dB range, a quarter of the bar, until the held level
    // reaches -60 after four ticks.
    const float expected[] = {0.75f, 0.5f, 0.25f, 0};
    for (const float n : expected) {
        gui.tick(0.5);
        EXPECT_NEAR(m.lastNorm, n, 1e-5);
    }
    // Ten more seconds would take the held level to -360; it stops at the reading, which is -120
    // for silence.
    gui.tick(10);
    EXPECT_FLOAT_EQ(m.meterHeld, -120) << "never below the reading itself";
    host.meterReadings[peak] = 0.5f;  // -6.02 dB
    gui.tick(0.5);
    EXPECT_NEAR(m.lastNorm, (60 - 6.0206f) / 60, 1e-4) << "a new peak shows at once";
}

// The new level is compared with the one last drawn. 12.024 / 24 is 0.501, a move of 0.001, and is
// skipped; 12.1 / 24 is about 0.5042, a move of 0.0042, and is drawn.
TEST_F(Meter, MovesBelowATwoThousandthOfTheRangeAreNotDrawn) {
    host.meterReadings[gr] = 12;
    load(R"([{"type": "meter", "source": "comp.gr", "w": 20, "h": 100}])");
    gui.tick(0);
    ASSERT_NE(gui.render(100, 100), nullptr);
    host.meterReadings[gr] = 12.024f;  // 0.1 % of 0..24
    EXPECT_FALSE(gui.tick(0.03));
    EXPECT_FLOAT_EQ(top(0).lastNorm, 0.5f) << "the drawn level stays";
    host.meterReadings[gr] = 12.1f;
    EXPECT_TRUE(gui.tick(0.03));
    EXPECT_NEAR(top(0).lastNorm, 12.1f / 24, 1e-6);
}

// Low equal to high leaves no span to divide by. A level below the value shows empty and one above
// shows full; exactly at the value the last drawing stays, here the full one after falling from 7
// to 6.
TEST_F(Meter, EqualRangeEndsShowEmptyOrFullAndKeepTheDrawingAtTheValue) {
    host.meterReadings[gr] = 5;
    load(R"([{"type": "meter", "source": "comp.gr", "w": 20, "h": 100, "range": [6, 6],
              "fall": 1000}])");
    Layer& m = top(0);
    gui.tick(0);
    EXPECT_EQ(m.lastNorm, 0);
    host.meterReadings[gr] = 7;
    gui.tick(0);
    EXPECT_EQ(m.lastNorm, 1);
    host.meterReadings[gr] = 6;
    gui.tick(1);
    EXPECT_EQ(m.lastNorm, 1);
}

// Meters sharing a slot share one reading, also inside groups and masks. Slots come in the order
// they are first met, and slot 1 is absent because no layer uses comp.gr. The second pass shows
// that the reading is fetched afresh on the next tick.
TEST_F(Meter, EachSlotIsReadOncePerTick) {
    load(R"([{"type": "meter", "source": "out.peak", "w": 10, "h": 100},
             {"type": "group", "children": [
                 {"type": "meter", "source": "out.peak", "x": 20, "w": 10, "h": 100},
                 {"type": "meter", "source": "in.peakL", "x": 40, "w": 10, "h": 100}]},
             {"type": "meter", "source": "out.peak", "x": 60, "w": 10, "h": 100,
              "mask": {"layer": {"type": "meter", "source": "in.peakL"}}}])");
    host.recordOnly = {"readMeter"};
    for (int i = 0; i < 2; ++i) {
        host.calls.clear();
        gui.tick(0.1);
        EXPECT_EQ(host.calls, std::vector<std::string>({"readMeter 0", "readMeter 2"}));
    }
}

}  // namespace
}  // namespace orvane::gui
