// The generated layout's numbers: grid sizes for 0, 3 and 7 controls with and without presets,
// cell slots shared by alternatives, widget choices, and which numbers are integers and floats.
#include <gtest/gtest.h>

#include <limits>

#include "gui/gui.h"
#include "gui/testing/gui_fixture.h"

namespace orvane::gui {
namespace {

using testing::makeParam;

// One default PresetSpec is enough, because the layout asks just whether the preset list is empty.
// The product names reappear in the dumps expected below.
Project projectWith(std::vector<ParameterSpec> params, bool presets) {
    Project project;
    project.product.name = "Widener";
    project.product.vendor = "Orvane Examples";
    project.parameters = std::move(params);
    if (presets) project.presets.push_back(PresetSpec{});
    return project;
}

// The ids count up from p0, so a cell's name tells which parameter it came from. None has a
// visibility condition, hence none shares a place.
std::vector<ParameterSpec> plainParams(int n) {
    std::vector<ParameterSpec> params;
    for (int i = 0; i < n; ++i) params.push_back(makeParam("p" + std::to_string(i)));
    return params;
}

// The range 0 to labels - 1 gives each label one whole value. An empty widget leaves the choice to
// the number of labels.
ParameterSpec labelled(const std::string& id, int labels, const std::string& widget = "") {
    ParameterSpec spec = makeParam(id, 0, labels - 1);
    for (int i = 0; i < labels; ++i) spec.labels.push_back("L" + std::to_string(i));
    spec.widget = widget;
    return spec;
}

// The cells of a generated layout: the groups after background, title, vendor (and preset bar).
std::vector<Json> cells(const Json& doc) {
    std::vector<Json> out;
    // The preset bar is a group too and is told apart by its name, so a test parameter must not be
    // named "Presets".
    for (const Json& layer : doc["layers"])
        if (layer["type"] == "group" && layer.value("name", "") != "Presets") out.push_back(layer);
    return out;
}

TEST(DefaultLayout, EmptyProjectIsTitleAndVendorOnly) {
    const Json doc = Gui::defaultLayout(projectWith({}, false));
    EXPECT_EQ(doc.size(), 2u);
    EXPECT_EQ(doc["size"].dump(), "[320.0,238.0]");
    ASSERT_EQ(doc["layers"].size(), 3u);
    EXPECT_EQ(doc["layers"][0].dump(), R"({"fill":"#1c1e22","h":238.0,"type":"rect","w":320.0})");
    EXPECT_EQ(
        doc["layers"][1].dump(),
        R"({"align":"left","color":"#f2f2f2","h":30,"size":22,"text":"Widener","type":"text","w":280.0,"x":20,"y":14})");
    EXPECT_EQ(
        doc["layers"][2].dump(),
        R"({"align":"right","color":"#8a8a96","h":30,"size":13,"text":"Orvane Examples","type":"text","w":280.0,"x":20,"y":14})");
}

// The widths are 104 per column plus 40, and the heights 150 per row plus 88. Seven controls
// therefore give 6 * 104 + 40 = 664 by 2 * 150 + 88 = 388, with the seventh back at x 20 one row
// down. Presets add 40 to the height and to each cell's y.
TEST(DefaultLayout, GridSizesForOneThreeAndSevenControls) {
    struct Case {
        int params;
        bool presets;
        const char* size;
        std::vector<std::pair<double, double>> at;  // cell positions
    } cases[] = {
        {1, false, "[320.0,238.0]", {{108, 64}}},
        {3, false, "[352.0,238.0]", {{20, 64}, {124, 64}, {228, 64}}},
        {3, true, "[352.0,278.0]", {{20, 104}, {124, 104}, {228, 104}}},
        {7,
         false,
         "[664.0,388.0]",
         {{20, 64}, {124, 64}, {228, 64}, {332, 64}, {436, 64}, {540, 64}, {20, 214}}},
        {7,
         true,
         "[664.0,428.0]",
         {{20, 104}, {124, 104}, {228, 104}, {332, 104}, {436, 104}, {540, 104}, {20, 254}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.params) + (c.presets ? " with presets" : ""));
        const Json doc = Gui::defaultLayout(projectWith(plainParams(c.params), c.presets));
        EXPECT_EQ(doc["size"].dump(), c.size);
        const auto found = cells(doc);
        ASSERT_EQ(found.size(), c.at.size());
        for (size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i]["x"].get<double>(), c.at[i].first) << i;
            EXPECT_EQ(found[i]["y"].get<double>(), c.at[i].second) << i;
            // Position and width are computed and so must be floats, while the height is the
            // literal 124 and must stay an integer.
            EXPECT_TRUE(found[i]["x"].is_number_float() && found[i]["w"].is_number_float());
            EXPECT_TRUE(found[i]["h"].is_number_integer());
            EXPECT_EQ(found[i]["name"], "p" + std::to_string(i));
            EXPECT_FALSE(found[i].contains("bind"));
        }
        // Three fixed layers come before the cells: background, title and vendor. One more than
        // those and the cells must be the bar.
        const bool hasBar = doc["layers"].size() == 3 + c.at.size() + 1;
        EXPECT_EQ(hasBar, c.presets);
    }
}

TEST(DefaultLayout, PresetBarIsCentredBelowTheTitle) {
    const Json doc = Gui::defaultLayout(projectWith(plainParams(3), true));
    // The bar comes right after the three fixed layers and before the first cell.
    const Json& bar = doc["layers"][3];
    EXPECT_EQ(bar["name"], "Presets");
    // The four dumps are joined without separators: 36.0, 54.0, 280.0 and 30.0. The x is (352 -
    // 280) / 2.
    EXPECT_EQ(bar["x"].dump() + bar["y"].dump() + bar["w"].dump() + bar["h"].dump(),
              "36.054.0280.030.0");
    const Json& kids = bar["children"];
    ASSERT_EQ(kids.size(), 5u);
    EXPECT_EQ(
        kids[0].dump(),
        R"({"fill":"#18181c","h":30.0,"radius":9.0,"stroke":{"color":"#34343c","width":1},"type":"rect","w":280.0})");
    EXPECT_EQ(kids[1]["action"], "prev");
    EXPECT_EQ(kids[1]["x"].dump(), "0.0");
    // The name gets what three buttons of 30 leave over, 280 - 90 = 190, and starts where "prev"
    // ends.
    EXPECT_EQ(
        kids[2].dump(),
        R"({"color":"#ececf1","h":30.0,"size":13,"type":"presetName","w":190.0,"x":30.0,"y":0})");
    EXPECT_EQ(kids[3]["action"], "next");
    EXPECT_EQ(kids[3]["x"].dump(), "220.0");
    EXPECT_EQ(kids[4]["action"], "save");
    EXPECT_EQ(kids[4]["x"].dump(), "250.0");
    EXPECT_EQ(kids[4]["w"].dump() + kids[4]["h"].dump(), "30.030.0");
    const Json& icon = kids[1]["children"][0];
    EXPECT_EQ(icon["x"].get<double>(), 6.0);
    // Repeats the layout's own float product before widening, so both sides round alike.
    EXPECT_EQ(icon["w"].get<double>(), static_cast<double>(0.6f * 30));
    EXPECT_EQ(icon["svg"],
              "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24' fill='none' "
              "stroke='#c8c8d2' stroke-width='2' stroke-linecap='round' "
              "stroke-linejoin='round'><path d='M15 6l-6 6 6 6'/></svg>");
}

// C and D have the same condition and would be visible together, so D must open a new place, while
// B and C can never both match A.
TEST(DefaultLayout, AlternativesOfOneParameterShareASlot) {
    auto when = [](const std::string& id, const std::string& param, double equals) {
        ParameterSpec spec = makeParam(id);
        spec.visibleParam = param;
        spec.visibleEquals = equals;
        return spec;
    };
    // A, B (A = 0), C (A = 1), D (A = 1): slots 0, 1, 1, 2.
    const Json doc = Gui::defaultLayout(projectWith(
        {makeParam("A"), when("B", "A", 0), when("C", "A", 1), when("D", "A", 1)}, false));
    // Four parameters on three places give the same size as three plain controls.
    EXPECT_EQ(doc["size"].dump(), "[352.0,238.0]");
    const auto found = cells(doc);
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[0]["x"].get<double>(), 20);
    EXPECT_EQ(found[1]["x"].get<double>(), 124);
    EXPECT_EQ(found[2]["x"].get<double>(), 124);
    EXPECT_EQ(found[3]["x"].get<double>(), 228);
    EXPECT_FALSE(found[0].contains("bind"));
    // B's condition value 0 must still be written, as 0.0; only an empty visibleParam leaves the
    // binding out.
    EXPECT_EQ(found[1]["bind"].dump(), R"({"visible":{"equals":0.0,"param":"A"}})");
    EXPECT_EQ(found[2]["bind"].dump(), R"({"visible":{"equals":1.0,"param":"A"}})");
    // A NaN equals value counts as different from the one before, so the two share a place.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Json withNan =
        Gui::defaultLayout(projectWith({when("B", "A", nan), when("C", "A", nan)}, false));
    // One shared place means one column, so the width is the minimum and both cells start at 108.
    EXPECT_EQ(withNan["size"].dump(), "[320.0,238.0]");
    const auto shared = cells(withNan);
    ASSERT_EQ(shared.size(), 2u);
    EXPECT_EQ(shared[0]["x"].get<double>(), 108);
    EXPECT_EQ(shared[1]["x"].get<double>(), 108);
}

// Covers both directions of the fallback: "button" without labels and "knob" with labels are
// replaced, and the step from 4 to 5 labels turns a switch into a menu. The expected text lists
// layer types in drawing order.
TEST(DefaultLayout, WidgetChoiceAndCellContents) {
    // Writes a space after each type, the last one included, which is why the expected strings end
    // in a space.
    auto types = [](const Json& cell) {
        std::string out;
        for (const Json& layer : cell) out += layer["type"].get<std::string>() + " ";
        return out;
    };
    struct Case {
        ParameterSpec spec;
        const char* layers;
    } cases[] = {
        {makeParam("k"), "knob label label "},
        {[] {
             // The spec is built in a lambda called on the spot, so that its widget can be set
             // inside the initialiser list.
             auto s = makeParam("b");
             s.widget = "button";
             return s;
         }(),
         "knob label label "},
        {[] {
             auto s = makeParam("s");
             s.widget = "slider";
             return s;
         }(),
         "slider label label "},
        {[] {
             auto s = makeParam("n");
             s.widget = "number";
             return s;
         }(),
         "number label "},
        {labelled("four", 4), "switch label label "},
        {labelled("five", 5), "menu label "},
        {labelled("knob", 3, "knob"), "switch label label "},
        {labelled("rot", 3, "rotary"), "knob label label "},
        {labelled("seg", 3, "segmented"), "segmented label "},
        {labelled("tog", 2, "button"), "button label "},
        {labelled("mom", 2, "momentary"), "button "},
    };
    for (const Case& c : cases) {
        const Json cell = Gui::controlCell(c.spec, 104);
        EXPECT_EQ(types(cell), c.layers) << c.spec.id;
        // The label layers need the parameter id as much as the control does, so the whole cell is
        // checked.
        for (const Json& layer : cell) EXPECT_EQ(layer["param"], c.spec.id) << c.spec.id;
    }

    const Json knob = Gui::controlCell(makeParam("k"), 104);
    // Whole dumps pin the exact colours and number kinds: the literal 80 stays an integer, and the
    // label's width, given as a float, reads 104.0.
    EXPECT_EQ(
        knob[0].dump(),
        R"({"h":80,"param":"k","style":{"body":{"fill":"#2a2d33","stroke":{"color":"#3e424a","width":1}},"kind":"vector"},"type":"knob","w":80,"x":12,"y":0})");
    EXPECT_EQ(
        knob[1].dump(),
        R"({"color":"#ecedef","format":"{name}","h":20,"minSize":9.0,"param":"k","size":13,"type":"label","w":104.0,"x":0,"y":86.0})");
    EXPECT_EQ(
        knob[2].dump(),
        R"({"color":"#b996f4","h":18,"minSize":9.0,"param":"k","size":12,"type":"label","w":104.0,"x":0,"y":106.0})");

    ParameterSpec sliderSpec = makeParam("s");
    sliderSpec.widget = "slider";
    // The slider is centred with width * 0.5 - 14, which gives 38 for 104 and 86 for 200. The knob
    // further down keeps its literal 12 at either width.
    EXPECT_EQ(Gui::controlCell(sliderSpec, 104)[0]["x"].dump(), "38.0");
    EXPECT_EQ(Gui::controlCell(sliderSpec, 200)[0]["x"].dump(), "86.0");
    EXPECT_EQ(Gui::controlCell(makeParam("k"), 200)[0]["x"].dump(), "12");

    const Json menu = Gui::controlCell(labelled("five", 5), 104);
    // The width is 104 - 8 = 96, a margin of 4 on each side. The size 12.5 is exact in a float, so
    // it survives widening unchanged.
    EXPECT_EQ(
        menu[0].dump(),
        R"({"color":"#ececf1","h":28,"minSize":9.0,"param":"five","size":12.5,"type":"menu","w":96.0,"x":4,"y":26})");
    const Json toggle = Gui::controlCell(labelled("tog", 2, "button"), 104);
    EXPECT_EQ(toggle[0]["mode"], "toggle");
    // The second state is the one with the accent fill, so the order of the array is part of what
    // is checked.
    EXPECT_EQ(toggle[0]["states"][1].dump(),
              R"({"fill":"#7c3aed","h":32,"radius":8,"type":"rect","w":80})");
    EXPECT_EQ(
        toggle[0]["children"][0].dump(),
        R"({"color":"#ececf1","format":"{name}","h":32,"minSize":9.0,"param":"tog","size":12.5,"type":"label","w":80})");
    // With the name inside the button, the value label takes the y of the missing name label.
    EXPECT_EQ(toggle[1]["y"].dump(), "86.0");
    EXPECT_EQ(Gui::controlCell(labelled("mom", 2, "momentary"), 104)[0]["mode"], "momentary");
}

// 64 places make 8 rows of 8: 8 * 104 + 40 = 872 wide and 8 * 128 + 88 = 1112 high.
TEST(DefaultLayout, BeyondThirtySixPlacesTheGridWidensToEightColumnsAndClosesUp) {
    const Json doc = Gui::defaultLayout(projectWith(plainParams(64), false));
    EXPECT_EQ(doc["size"].dump(), "[872.0,1112.0]");
    const std::vector<Json> c = cells(doc);
    ASSERT_EQ(c.size(), 64u);
    // Column 7 starts at 20 + 7 * 104 = 748. The last cell, in row 7, lies at 64 + 7 * 128 = 960.
    EXPECT_EQ(c[7]["x"].dump(), "748.0") << "the eighth column";
    EXPECT_EQ(c[8]["y"].dump(), "192.0") << "rows 128 apart";
    EXPECT_EQ(c[63]["y"].dump(), "960.0");
    // 36 places keep six columns, 150 apart.
    const Json six = Gui::defaultLayout(projectWith(plainParams(36), false));
    // Six rows at the normal pitch: 6 * 150 + 88 = 988. This holds the limit itself on the narrow
    // side.
    EXPECT_EQ(six["size"].dump(), "[664.0,988.0]");
}

// The generated layout drawn as a plug-in shows it, its parameters at their defaults.
class GeneratedLayout : public ::testing::Test {
protected:
    // Declared before gui, which is constructed with a reference to it; members are built in this
    // order and destroyed in reverse.
    testing::RecordingHost host;
    Gui gui{host};
    std::vector<Json> cellsShown;
    // Points at the pixels handed out by gui.render and is not owned here; at() reads it, so
    // show() has to run first.
    const uint32_t* px = nullptr;
    int width = 0;

    // Registers the parameters with the host before loading, and works out the same default layout
    // separately so that the tests know where the cells are. Rendering at the design size makes
    // one pixel one layout unit, so cell coordinates can be used as pixel coordinates.
    void show(std::vector<ParameterSpec> params) {
        for (const ParameterSpec& p : params) host.addParam(p);
        Project project = projectWith(params, false);
        cellsShown = cells(Gui::defaultLayout(project));
        gui.load(project);
        gui.tick(0);
        width = static_cast<int>(gui.designWidth());
        px = gui.render(width, static_cast<int>(gui.designHeight()));
        // A failed ASSERT leaves just this method, not the test that called it.
        ASSERT_NE(px, nullptr);
    }
    testing::Rgba at(int x, int y) const { return testing::pixelAt(px, width, x, y, false); }
    // Text ink: far brighter than the panel (#1c1e22) and the controls' greys.
    bool ink(int x, int y) const { return at(x, y).r > 150 && at(x, y).g > 150; }
    // Truncates to whole pixels, which loses nothing for the positions these tests use, such as 20
    // or 124.
    int cellX(size_t i) const { return static_cast<int>(cellsShown[i]["x"].get<float>()); }
    int cellY(size_t i) const { return static_cast<int>(cellsShown[i]["y"].get<float>()); }
};

TEST_F(GeneratedLayout, ALongNameShrinksOrEndsInAnEllipsisInsideItsCell) {
    ParameterSpec thirty = makeParam("long", 0, 1, 0);
    thirty.name = "Low Frequency Oscillator Depth";  // 30 characters
    ParameterSpec sixty = makeParam("longer", 0, 1, 0);
    sixty.name = "Low Frequency Oscillator Depth for the Second Filter Envelope";
    // Between cells with short names, whose ink stays far from the cells' edges.
    show({makeParam("a"), thirty, makeParam("b"), sixty, makeParam("c")});
    // The long names are at indices 1 and 3, each with a short-named neighbour on both sides, so
    // ink that spills over has somewhere to show up.
    for (size_t i : {size_t{1}, size_t{3}}) {
        SCOPED_TRACE(cellsShown[i]["name"].get<std::string>());
        // The name label starts 86 below the cell's top and is 20 high, which bounds the scan of
        // rows.
        const int x0 = cellX(i), y0 = cellY(i) + 86;
        int inside = 0, outside = 0;
        for (int y = y0; y < y0 + 20; ++y) {
            // Scans the 104 wide cell and 10 pixels beyond each edge. The conditional inside picks
            // the counter itself, which is then incremented.
            for (int x = x0 - 10; x < x0 + 114; ++x) {
                if (!ink(x, y)) continue;
                (x >= x0 && x < x0 + 104 ? inside : outside) += 1;
            }
        }
        EXPECT_GT(inside, 60) << "the name is drawn";
        EXPECT_EQ(outside, 0) << "no ink outside the cell";
    }
}

// The long text is put in the first label, the one for value 0.
TEST_F(GeneratedLayout, AMenuTextEndsLeftOfItsChevron) {
    ParameterSpec menu = labelled("mode", 5);
    menu.labels[0] = "Extremely long choice name";
    show({menu});
    // The menu spans 4..100 of the cell by 26..54; its chevron starts at 4 + 78.4.
    const int x0 = cellX(0) + 4, y0 = cellY(0) + 26;
    int text = 0, pastChevronStart = 0;
    for (int y = y0; y < y0 + 28; ++y) {
        for (int x = x0; x < x0 + 96; ++x) {
            // The text colour #ececf1 has a red of 236, so the limit of 200 keeps it and drops the
            // greyer chevron.
            if (!ink(x, y) || at(x, y).r < 200) continue;  // the chevron is a darker grey
            ++text;
            // The chevron's start at 78.4 is rounded down, so a pixel that is partly under it
            // already counts.
            if (x >= x0 + 78) ++pastChevronStart;
        }
    }
    // Guards the check after it, which would also pass if no text were drawn.
    EXPECT_GT(text, 40);
    EXPECT_EQ(pastChevronStart, 0);
}

TEST_F(GeneratedLayout, ASwitchShowsItsThumbWhenOff) {
    // Two labels and no widget give a selector, drawn as a switch with its off state first.
    show({labelled("bypass", 2)});
    // The thumb: a grey disc at the track's left end, at 22 + 3 .. 22 + 23 by 30 + 3 .. 30 + 23.
    const testing::Rgba thumb = at(cellX(0) + 35, cellY(0) + 43);
    EXPECT_TRUE(testing::near(thumb, {0x8a, 0x8a, 0x96, 255})) << thumb;
    // On the same row, 48 into the track and so to the right of the thumb, which ends at 23.
    const testing::Rgba track = at(cellX(0) + 70, cellY(0) + 43);
    EXPECT_TRUE(testing::near(track, {0x2a, 0x2d, 0x33, 255})) << track;
}

TEST(DefaultLayout, APresetBarWithoutControlsLoadsAndDraws) {
    testing::RecordingHost host;
    Gui gui(host);
    Project project = projectWith({}, true);
    project.gui = Json();  // no layout of its own
    gui.load(project);
    EXPECT_EQ(gui.designWidth(), 320);
    // One empty row still counts: 150 + 104 + 24 = 278.
    EXPECT_EQ(gui.designHeight(), 278);
    gui.tick(0);
    const uint32_t* px = gui.render(320, 278);
    ASSERT_NE(px, nullptr);
    // The bar spans 20..300 by 54..84; its frame, the "prev" chevron's tip at about (33, 69).
    EXPECT_TRUE(testing::near(testing::pixelAt(px, 320, 52, 57, false), {0x18, 0x18, 0x1c, 255}));
    // The icon starts at 20 + 6 = 26 and maps 24 units onto 18 pixels, so the path's tip at (9,
    // 12) lands at about x 32.75 and y 69.
    EXPECT_GT(testing::pixelAt(px, 320, 33, 69, false).r, 120);
    // A point well below the bar, where nothing but the background is drawn.
    EXPECT_TRUE(testing::near(testing::pixelAt(px, 320, 160, 200, false), {0x1c, 0x1e, 0x22, 255}));
}

// Draws the same project with a short and a long preset name and compares the two pictures:
// whatever differs was caused by the name, so the buttons must match exactly.
TEST(DefaultLayout, ALongPresetNameEndsInAnEllipsisBeforeTheButtons) {
    testing::RecordingHost host;
    Gui gui(host);
    Project project = projectWith({}, true);
    project.gui = Json();
    gui.load(project);
    // Copies the pixels out so that the first picture is still there for comparison after the
    // second render. The tick comes between setting the name and drawing.
    auto frame = [&](const std::string& name) {
        host.preset = name;
        gui.tick(0);
        const uint32_t* px = gui.render(320, 278);
        return px ? std::vector<uint32_t>(px, px + 320 * 278) : std::vector<uint32_t>();
    };
    const std::vector<uint32_t> shortName = frame("Warm");
    std::string longName;
    while (longName.size() < 300) longName += "Wide Warm Drive ";
    // The repeated text has 16 characters and stops at 304, so it is cut to exactly 300.
    longName.resize(300);
    const std::vector<uint32_t> longOne = frame(longName);
    ASSERT_EQ(shortName.size(), longOne.size());
    // The bar spans 20..300 by 54..84: "prev" at 20..50, the name at 50..240, "next" at
    // 240..270 and "save" at 270..300.
    int changedInButtons = 0, nameInk = 0;
    for (int y = 54; y < 84; ++y) {
        for (int x = 20; x < 300; ++x) {
            const size_t i = static_cast<size_t>(y * 320 + x);
            // A single differing pixel counts, however faint, so even a soft edge of the text over
            // a button is caught.
            if (x < 50 || x >= 240) changedInButtons += shortName[i] != longOne[i];
            if (x >= 50 && x < 240)
                nameInk += testing::pixelAt(longOne.data(), 320, x, y, false).r > 150;
        }
    }
    EXPECT_EQ(changedInButtons, 0) << "the name is drawn over the buttons";
    // Without this the test would pass for a name that is not drawn at all.
    EXPECT_GT(nameInk, 100) << "the name is drawn";
    // Nothing of it outside the bar either.
    for (int x = 0; x < 320; ++x)
        EXPECT_EQ(shortName[static_cast<size_t>(40 * 320 + x)],
                  longOne[static_cast<size_t>(40 * 320 + x)]);
}

}  // namespace
}  // namespace orvane::gui
