// Loading a layout: top-level keys, colours, fonts, asset files, the layer errors with their
// exact texts, and the transaction (a failed load changes nothing).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "engine/testing/temp_folder.h"
#include "gui/gui.h"
#include "gui/layout_values.h"
#include "gui/testing/gui_fixture.h"

namespace orvane::gui {
namespace {

using namespace testing;  // the renderer's test helpers

// One layout and the exact error it must give. The members point to string literals, so copying a
// case copies no text.
struct ErrorCase {
    // Becomes the suffix of the test's name, so GoogleTest needs it unique within the table and
    // free of blanks and punctuation.
    const char* name;
    const char* gui;
    const char* error;
};

// GoogleTest finds this by its argument type and prints the name for a failing case; without it,
// it would print the bytes of the struct.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class LayoutErrors : public ::testing::TestWithParam<ErrorCase> {};

// The host has the single parameter gain, which makes 'volume' in the table unknown. Errors are
// compared whole, path included: a nested layer is named by each index on the way, and when a
// group repeats its child's id, the group is the one reported, its own id being checked after its
// children.
TEST_P(LayoutErrors, FailWithTheirPathAndMessage) {
    RecordingHost host;
    host.addParam(testing::makeParam("gain"));
    Gui gui(host);
    EXPECT_EQ(errorOf([&] { gui.load(projectWithGui(GetParam().gui)); }), GetParam().error);
}

// clang-format off
const ErrorCase kErrors[] = {
    {"SizeNotAPair", R"({"size": [600], "layers": []})", "$.gui.size: must be [width, height]"},
    {"SizeWithAString", R"({"size": ["600", 400], "layers": []})", "$.gui.size: must be [width, height]"},
    {"SizeBelowMinimum", R"({"size": [49.5, 300], "layers": []})", "$.gui.size: must be at least 50 x 50"},
    {"ResizableNotBool", R"({"resizable": 1, "layers": []})", "$.gui.resizable: must be true or false"},
    {"MinScaleNull", R"({"minScale": null, "layers": []})", "$.gui.minScale: must be a number"},
    {"MaxScaleString", R"({"maxScale": "2", "layers": []})", "$.gui.maxScale: must be a number"},
    {"BackgroundNotString", R"({"background": 5, "layers": []})",
     "$.gui.background: colour must be a string like \"#ff8800\" or \"#ff880080\""},
    {"BackgroundWrongLength", R"({"background": "#ff88", "layers": []})",
     "$.gui.background: invalid colour '#ff88' (use #rgb, #rrggbb or #rrggbbaa)"},
    {"BackgroundName", R"({"background": "red", "layers": []})",
     "$.gui.background: invalid colour 'red' (use #rgb, #rrggbb or #rrggbbaa)"},
    {"BackgroundBadDigit", R"({"background": "#ff88zz", "layers": []})",
     "$.gui.background: invalid colour '#ff88zz'"},
    {"FontsNotObject", R"({"fonts": [], "layers": []})",
     "$.gui.fonts: must map font names to files: {\"display\": \"assets/Oswald.ttf\"}"},
    {"FontNotPath", R"({"fonts": {"display": 3}, "layers": []})", "$.gui.fonts.display: must be a font file path"},
    {"LayersNotArray", R"({"layers": {}})", "$.gui.layers: must be an array of layers (drawn bottom to top)"},
    {"LayerNotObject", R"({"layers": [3]})", "$.gui.layers[0]: a layer must be an object"},
    {"MissingType", R"({"layers": [{"x": 1}]})", "$.gui.layers[0]: missing 'type'"},
    {"TypeNotString", R"({"layers": [{"type": 1}]})", "$.gui.layers[0].type: must be a string"},
    {"NumberKeyWrongType", R"({"layers": [{"type": "rect", "w": "10"}]})", "$.gui.layers[0].w: must be a number"},
    {"VisibleWrongType", R"({"layers": [{"type": "rect", "visible": 0}]})", "$.gui.layers[0].visible: must be true or false"},
    {"AnchorNotPair", R"({"layers": [{"type": "rect", "anchor": [0.5]}]})",
     "$.gui.layers[0].anchor: must be [x, y] in 0..1 of the layer box"},
    {"ContentZero", R"({"layers": [{"type": "group", "content": [0, 50]}]})",
     "$.gui.layers[0].content: must be [width, height] of the group's content"},
    {"UnknownAction", R"({"layers": [{"type": "presetButton", "action": "undo"}]})",
     "$.gui.layers[0].action: unknown action 'undo' (use prev, next, save, menu)"},
    {"UnknownType", R"({"layers": [{"type": "Rect"}]})",
     "$.gui.layers[0].type: unknown layer type 'Rect' (use group, image, rect, ellipse, text, label, lottie, knob, slider, button, switch, meter, menu, number, segmented, xy, presetName, presetButton)"},
    {"ChildrenNotArray", R"({"layers": [{"type": "group", "children": {}}]})",
     "$.gui.layers[0].children: must be an array of layers"},
    {"NestedChildError", R"({"layers": [{"type": "group", "children": [{"type": "rect"}, {"type": "group", "children": [{}]}]}]})",
     "$.gui.layers[0].children[1].children[0]: missing 'type'"},
    {"BlendNotString", R"({"layers": [{"type": "rect", "blend": 1}]})", "$.gui.layers[0].blend: must be a blend mode name"},
    {"BlendCapitalised", R"({"layers": [{"type": "rect", "blend": "Multiply"}]})",
     "$.gui.layers[0].blend: unknown blend mode 'Multiply' (use: add, color, colorBurn, colorDodge, darken, difference, exclusion, hardLight, hue, lighten, luminosity, multiply, normal, overlay, saturation, screen, softLight)"},
    {"MaskWithoutLayer", R"({"layers": [{"type": "rect", "mask": {"mode": "alpha"}}]})",
     "$.gui.layers[0].mask: must be {\"mode\": \"alpha\", \"layer\": { ...layer... }}"},
    {"MaskMode", R"({"layers": [{"type": "rect", "mask": {"mode": "luminance", "layer": {"type": "rect"}}}]})",
     "$.gui.layers[0].mask.mode: mask mode must be alpha, invAlpha, luma or invLuma"},
    {"MaskLayerError", R"({"layers": [{"type": "rect", "mask": {"layer": {"type": "rect", "x": "0"}}}]})",
     "$.gui.layers[0].mask.layer.x: must be a number"},
    {"DuplicateSiblingIds", R"({"layers": [{"type": "rect", "id": "a"}, {"type": "rect", "id": "a"}]})",
     "$.gui.layers[1].id: duplicate layer id 'a'"},
    {"ParentRepeatsChildId", R"({"layers": [{"type": "group", "id": "a", "children": [{"type": "rect", "id": "a"}]}]})",
     "$.gui.layers[0].id: duplicate layer id 'a'"},
    {"FillNeither", R"({"layers": [{"type": "rect", "fill": 3}]})",
     "$.gui.layers[0].fill: must be a colour or a gradient object"},
    {"StrokeNotObject", R"({"layers": [{"type": "ellipse", "stroke": "#fff"}]})",
     "$.gui.layers[0].stroke: must be an object {\"color\": ..., \"width\": ...}"},
    {"UndeclaredFont", R"({"layers": [{"type": "text", "font": "display"}]})",
     "$.gui.layers[0].font: unknown font 'display' (declare it in gui.fonts)"},
    {"LabelWithoutParam", R"({"layers": [{"type": "label"}]})",
     "$.gui.layers[0]: missing 'param' (the id of a parameter)"},
    {"LabelUnknownParam", R"({"layers": [{"type": "label", "param": "volume"}]})",
     "$.gui.layers[0].param: unknown parameter 'volume'"},
    {"AnchorElementNotANumber", R"({"layers": [{"type": "rect", "anchor": ["a", 1]}]})",
     "$.gui.layers[0].anchor: must be [x, y] in 0..1 of the layer box"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Table, LayoutErrors, ::testing::ValuesIn(kErrors),
                         [](const auto& info) { return std::string(info.param.name); });

// 100 levels are well over the 64 allowed. Without the limit the depth of the document would
// decide how deep the builder recurses.
TEST(LayoutNesting, DeepNestingStopsWithALayoutError) {
    std::string json = R"({"type": "rect"})";
    // Each round wraps what is there so far, so the text grows from the innermost layer outwards.
    for (int i = 0; i < 100; ++i) json = R"({"type": "group", "children": [)" + json + "]}";
    RecordingHost host;
    Gui gui(host);
    const std::string error =
        errorOf([&] { gui.load(projectWithGui(R"({"layers": [)" + json + "]}")); });
    // Searched for rather than compared, because a long path through the levels of children stands
    // before the message.
    EXPECT_NE(error.find("layers are nested too deeply (at most 64 levels)"), std::string::npos)
        << error;
    // Masks nest through the same builder.
    std::string masked = R"({"type": "rect"})";
    // Here no layer has children: each rect is the mask of the one around it, so this passes only
    // if masks count towards the depth too.
    for (int i = 0; i < 100; ++i) masked = R"({"type": "rect", "mask": {"layer": )" + masked + "}}";
    const std::string maskError =
        errorOf([&] { gui.load(projectWithGui(R"({"layers": [)" + masked + "]}")); });
    EXPECT_NE(maskError.find("nested too deeply"), std::string::npos) << maskError;
}

TEST(LayoutColours, AcceptedForms) {
    // A three-digit colour doubles each digit, A becoming AA; six digits get full alpha, and the
    // last two of eight are the alpha, here 0x80. The two words both give alpha 0, and capitals
    // are accepted as well.
    const struct {
        const char* text;
        Color color;
    } cases[] = {{"#ABC", {0xAA, 0xBB, 0xCC, 0xFF}},
                 {"#ff8800", {0xFF, 0x88, 0x00, 0xFF}},
                 {"#ff880080", {0xFF, 0x88, 0x00, 0x80}},
                 {"transparent", {0, 0, 0, 0}},
                 {"none", {0, 0, 0, 0}}};
    for (const auto& c : cases) EXPECT_EQ(parseColor(Json(c.text), "$.x"), c.color) << c.text;
}

TEST(LayoutValueReaders, DefaultsForAbsentKeysAndNonObjects) {
    const Json object = {{"n", 3}, {"f", 2.5}, {"b", true}, {"s", "x"}};
    EXPECT_EQ(num(object, "n", 1, "$"), 3);
    EXPECT_EQ(num(object, "f", 1, "$"), 2.5f);
    EXPECT_EQ(num(object, "missing", 7, "$"), 7);
    // An array has no keys, so the reader gives the default instead of failing.
    EXPECT_EQ(num(Json::array(), "n", 7, "$"), 7);
    EXPECT_TRUE(flag(object, "b", false, "$"));
    EXPECT_EQ(str(object, "s", "d", "$"), "x");
    EXPECT_EQ(str(object, "t", "d", "$"), "d");
    // The default is for absent keys only: a value of the wrong type fails, with the key appended
    // to the path that was passed in.
    EXPECT_EQ(errorOf([&] { str(object, "n", "", "$.o"); }), "$.o.n: must be a string");
    // The extension comes out in small letters; loadFonts compares it with "otf" and relies on
    // that.
    EXPECT_EQ(fileExt("assets/Font.OTF"), "otf");
    // A dot that begins the file name starts no extension, and neither does one in a folder's
    // name.
    EXPECT_EQ(fileExt("assets/.hidden"), "");
    EXPECT_EQ(fileExt("a.b/c"), "");
}

class LayoutLoad : public ::testing::Test {
protected:
    RecordingHost host;
    Gui gui{host};
    // A folder of its own for each test, since GoogleTest makes the fixture anew each time.
    orvane::testing::TempFolder folder;

    // A failing ASSERT_TRUE returns from this helper alone; the calling test goes on without the
    // file.
    void copyDejaVu(const std::string& name) {
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        ASSERT_TRUE(in) << "fonts-dejavu-core is needed";
        // The inner braces build the byte vector from the two iterators, that is from the whole
        // file.
        folder.write(name, {std::istreambuf_iterator<char>(in), {}});
    }
};

TEST_F(LayoutLoad, TopLevelKeysAndDefaults) {
    // 50 is the smallest side allowed, so the limit itself is shown to be accepted. Each value
    // differs from its default (600 x 400, true, 0.5 and 2), so a key that was ignored would show.
    gui.load(projectWithGui(R"({"size": [50, 50], "resizable": false, "minScale": 1,
                                "maxScale": 3, "layers": []})"));
    EXPECT_EQ(gui.designWidth(), 50);
    EXPECT_EQ(gui.designHeight(), 50);
    EXPECT_FALSE(gui.resizable());
    EXPECT_EQ(gui.minScale(), 1);
    EXPECT_EQ(gui.maxScale(), 3);
    // A "gui" without "layers" is ignored as a whole: the generated layout is shown (for a
    // project without parameters or presets, 320 x 238).
    gui.load(projectWithGui(R"({"size": [800, 500], "resizable": false})"));
    EXPECT_EQ(gui.designWidth(), 320);
    EXPECT_EQ(gui.designHeight(), 238);
    // The defaults are back, so nothing of the first layout stays behind and "resizable": false of
    // the second was not applied.
    EXPECT_TRUE(gui.resizable());
    EXPECT_EQ(gui.minScale(), 0.5f);
    EXPECT_EQ(gui.maxScale(), 2);
    const uint32_t* px = gui.render(320, 238);
    ASSERT_NE(px, nullptr);
    // Row 230, column 2, as 0xAARRGGBB. The plain default background would be 0xff121216.
    EXPECT_EQ(px[230 * 320 + 2], 0xff1c1e22u)
        << "the generated layout's panel over the default background";
}

TEST_F(LayoutLoad, AFailedLoadKeepsThePreviousLayoutRendering) {
    gui.load(projectWithGui(R"({"size": [100, 80], "background": "#0000ff", "layers": [
        {"type": "rect", "x": 0, "y": 0, "w": 50, "h": 80, "fill": "#00ff00"}]})"));
    gui.tick(0);
    ASSERT_NE(gui.render(100, 80), nullptr);
    // The first layer is good and the second is not, so the load fails with part of the tree
    // already built, and with size and background already changed.
    const std::string error = errorOf([&] {
        gui.load(projectWithGui(R"({"size": [300, 300], "background": "#ff0000", "layers": [
            {"type": "rect", "fill": "#ffffff"}, {"type": "nope"}]})"));
    });
    // errorOf gives "no error" when nothing was thrown.
    EXPECT_NE(error, "no error");
    EXPECT_EQ(gui.designWidth(), 100);
    EXPECT_EQ(gui.designHeight(), 80);
    gui.tick(0);
    const uint32_t* px = gui.render(100, 80);
    ASSERT_NE(px, nullptr);
    // x 10 lies in the green rectangle and x 90 beyond it on blue. The failed layout would have
    // given white at both.
    EXPECT_EQ(px[10 * 100 + 10], 0xff00ff00u);
    EXPECT_EQ(px[10 * 100 + 90], 0xff0000ffu);
}

TEST_F(LayoutLoad, FontsRegisterByNameAndContentAndDrawText) {
    // The capital extension must still be taken as a TrueType font.
    copyDejaVu("assets/Sans.TTF");
    // "other" names the same file, so loadFonts enters it as an alias and does not read the file
    // twice.
    const std::string gui1 = R"({"size": [200, 60], "background": "#000000",
        "fonts": {"display": "assets/Sans.TTF", "other": "assets/Sans.TTF"},
        "layers": [{"type": "text", "text": "MMMM", "font": "display", "size": 30, "color": "#ffffff"}]})";
    gui.load(projectWithGui(gui1, folder.path()));
    gui.tick(0);
    const uint32_t* px = gui.render(200, 60);
    ASSERT_NE(px, nullptr);
    int lit = 0;
    // Counts bright pixels by their blue byte; the text is white, so one channel is enough.
    for (int i = 0; i < 200 * 60; ++i) lit += (px[i] & 0xff) > 128;
    EXPECT_GT(lit, 200);
    // Reloading the same files reuses the registrations.
    EXPECT_NO_THROW(gui.load(projectWithGui(gui1, folder.path())));
}

TEST_F(LayoutLoad, FontErrorsNameTheFontEntry) {
    // Four bytes that are no font: the file is found and read, and the refusal comes from the font
    // loader.
    folder.write("assets/broken.ttf", {1, 2, 3, 4});
    EXPECT_EQ(
        errorOf([&] {
            gui.load(projectWithGui(R"({"fonts": {"display": "assets/broken.ttf"}, "layers": []})",
                                    folder.path()));
        }),
        "$.gui.fonts.display: cannot load font 'assets/broken.ttf' (ttf or otf)");
    // A missing file is reported with the full path that was tried, under the project folder.
    EXPECT_EQ(errorOf([&] {
                  gui.load(projectWithGui(
                      R"({"fonts": {"display": "assets/none.ttf"}, "layers": []})", folder.path()));
              }),
              "$.gui.fonts.display: cannot read asset 'assets/none.ttf' (looked in " +
                  folder.path() + "/assets/none.ttf)");
    // Names that leave the project folder are refused before anything is read.
    EXPECT_EQ(errorOf([&] {
                  gui.load(projectWithGui(R"({"fonts": {"display": "../x.ttf"}, "layers": []})",
                                          folder.path()));
              }),
              "$.gui.fonts.display: \"../x.ttf\" leads outside the project folder");
    // An absolute name outside an allowed font folder is handled by readAsset like any other file,
    // so it meets the project folder's rule.
    EXPECT_EQ(errorOf([&] {
                  gui.load(projectWithGui(R"({"fonts": {"display": "/etc/passwd"}, "layers": []})",
                                          folder.path()));
              }),
              "$.gui.fonts.display: \"/etc/passwd\" is an absolute path; name a file inside the "
              "project folder");
}

}  // namespace
}  // namespace orvane::gui
