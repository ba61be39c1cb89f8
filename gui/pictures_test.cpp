// Pictures in image and Lottie layers: fit modes by pixel probes, tiling up to its limit,
// formats told by content rather than name, the exact load errors, and Lottie data kept from
// reading outside the project or running expressions.
#include <gtest/gtest.h>

#include "engine/testing/temp_folder.h"
#include "gui/gui.h"
#include "gui/lottie_guard.h"
#include "gui/testing/gui_fixture.h"
#include "gui/testing/moving_square.h"
#include "gui/testing/picture_bytes.h"

namespace orvane::gui {
namespace {

using namespace testing;  // the renderer's test helpers

constexpr Rgba kBlack = kOpaqueBlack, kWhite = kOpaqueWhite, kRed = kOpaqueRed,
               kGreen = kOpaqueGreen, kBlue = kOpaqueBlue;

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// Each test gets its own folder, host and Gui. Layouts loaded within one test replace one another
// in the same Gui, and the folder is their project directory, so every `src` is relative to it.
// `host` stands before `gui` because the Gui is constructed from it.
class Pictures : public ::testing::Test {
protected:
    orvane::testing::TempFolder folder;
    RecordingHost host;
    Gui gui{host};

    void write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        folder.write(name, bytes);
    }
    // Gives the message of a ProjectError, or "no error". It also ticks and renders, but leaves
    // `width_` alone, so pixels read after it need the width of the last `draw`.
    std::string load(const std::string& layers, int w = 100, int h = 100) {
        return errorOf([&] { drawLayers(gui, layers, w, h, folder.path()); });
    }
    // Loads a layout of the design size and renders it at the same size.
    const uint32_t* draw(const std::string& layers, int w = 100, int h = 100) {
        // `at` uses this as the row stride, so it has to match the buffer being probed.
        width_ = w;
        const uint32_t* px = nullptr;
        // A load failure is recorded here without ending the test, and `px` then stays null.
        EXPECT_EQ(errorOf([&] { px = drawLayers(gui, layers, w, h, folder.path()); }), "no error");
        return px;
    }
    Rgba at(const uint32_t* px, int x, int y) { return pixelAt(px, width_, x, y, false); }

private:
    int width_ = 100;
};

struct Probe {
    int x, y;
    Rgba color;
};
// `keys` is spliced in right after the `src` string, so it is empty or starts with a comma. It may
// also set the layer's own box.
struct FitCase {
    const char* keys;  // added to an image layer of "assets/wide.png"
    std::vector<Probe> probes;
};

TEST_F(Pictures, FitModesOfAWidePictureInASquareBox) {
    write("assets/wide.png", widePng());  // stripes 50 wide: red, green, blue, white
    // For the 200 x 100 picture, contain scales by min(100/200, 100/100) = 0.5 and leaves 0.5 *
    // (100 - 50) = 25 above; cover scales by max = 1 and starts at 0.5 * (100 - 200) = -50. In the
    // 40 x 40 box cover scales by 0.4 to 80 x 40 from x 10, so x 27 would be red and x 72 white if
    // the clip did not cut them off.
    const FitCase cases[] = {
        // stretch: each stripe 25 wide over the whole box.
        {"", {{12, 5, kRed}, {37, 95, kGreen}, {62, 50, kBlue}, {87, 50, kWhite}}},
        // contain: 100 x 50 at (0, 25).
        {R"(, "fit": "contain")",
         {{12, 27, kRed}, {87, 72, kWhite}, {50, 22, kBlack}, {50, 77, kBlack}}},
        {R"(, "fit": "contain", "align": [0.5, 0])", {{12, 2, kRed}, {12, 52, kBlack}}},
        // cover: 200 x 100 at (-50, 0), cut by the box: green, then blue.
        {R"(, "fit": "cover")",
         {{2, 50, kGreen}, {47, 2, kGreen}, {52, 97, kBlue}, {97, 50, kBlue}}},
        // none with align [1, 1]: 200 x 100 at (-100, 0): blue, then white.
        {R"(, "fit": "none", "align": [1, 1])", {{25, 50, kBlue}, {75, 50, kWhite}}},
        {R"(, "fit": "none")", {{25, 50, kGreen}, {75, 50, kBlue}}},
        // Out-of-range alignment is clamped: [2, -1] is (1, 0).
        {R"(, "fit": "none", "align": [2, -1])", {{25, 50, kBlue}, {75, 50, kWhite}}},
        // Nothing is drawn outside the layer box, whatever the fit.
        {R"(, "fit": "cover", "x": 30, "y": 30, "w": 40, "h": 40)",
         {{27, 50, kBlack}, {72, 50, kBlack}, {32, 50, kGreen}, {68, 50, kBlue}}},
    };
    for (const FitCase& c : cases) {
        const uint32_t* px =
            draw(std::string(R"([{"type": "image", "src": "assets/wide.png")") + c.keys + "}]");
        // `draw` does not stop the test on failure, so a null buffer must end it here, before `at`
        // reads from it.
        ASSERT_NE(px, nullptr);
        for (const Probe& p : c.probes)
            EXPECT_TRUE(near(at(px, p.x, p.y), p.color)) << c.keys << " at " << p.x << ", " << p.y;
    }
}

TEST_F(Pictures, AspectWidensThePictureBeforeFitting) {
    write("square.png", squarePng());  // 100 x 100: red, blue
    // Treated as 200 x 100: contained at 100 x 50 from y 25.
    const uint32_t* px =
        draw(R"([{"type": "image", "src": "square.png", "fit": "contain", "aspect": 2}])");
    // Width counts as 100 * 2 = 200, so contain scales by 0.5. `placed` then maps the real 100 x
    // 100 picture onto 100 x 50, which keeps each colour 50 wide and squeezes only the height, to
    // y 25..75.
    EXPECT_TRUE(near(at(px, 25, 50), kRed));
    EXPECT_TRUE(near(at(px, 75, 50), kBlue));
    EXPECT_TRUE(near(at(px, 50, 20), kBlack));
    EXPECT_TRUE(near(at(px, 50, 80), kBlack));
}

// `fittedPicture` hands a picture without a positive natural size straight to `placed`, before
// aspect, align and tiling are looked at. Probing two opposite corners shows that the box is
// filled, which a small or centred picture would not do.
TEST_F(Pictures, AnSvgWithoutSizeIsStretchedUnderEveryFit) {
    for (const char* fit : {"stretch", "contain", "cover", "none", "tile"}) {
        const uint32_t* px = draw(
            std::string(R"([{"type": "image", "fit": ")") + fit +
            R"(", "svg": "<svg xmlns='http://www.w3.org/2000/svg'><rect width='100%' height='100%' fill='#00ff00'/></svg>"}])");
        EXPECT_TRUE(near(at(px, 2, 2), kGreen)) << fit;
        EXPECT_TRUE(near(at(px, 97, 97), kGreen)) << fit;
    }
}

TEST_F(Pictures, TilingFromTheTopLeftUpToItsLimit) {
    // A 10 x 10 picture with a red 5 x 5 square in its top-left corner.
    const std::string tile =
        R"("svg": "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><rect width='5' height='5' fill='#ff0000'/></svg>")";
    // 640 x 640: 64 x 64 = 4096 tiles, the most allowed; the last one is drawn.
    const uint32_t* px =
        draw(R"([{"type": "image", "fit": "tile", "align": [1, 1], )" + tile + "}]", 640, 640);
    // `align` is still checked for its form in tile mode, but the tile positions are only column *
    // width and row * height.
    EXPECT_TRUE(near(at(px, 2, 2), kRed)) << "tiles start at the top-left, whatever align says";
    EXPECT_TRUE(near(at(px, 7, 7), kBlack));
    // The last tile starts at 630, so its red part covers 630..634 and 637 falls in its empty
    // part. A loop that stopped one tile short would leave 632 black.
    EXPECT_TRUE(near(at(px, 632, 632), kRed));
    EXPECT_TRUE(near(at(px, 637, 637), kBlack));
    // tileScale 2: 20 x 20 tiles.
    px = draw(R"([{"type": "image", "fit": "tile", "tileScale": 2, )" + tile + "}]");
    // The red square grows to 10 x 10 in each 20 x 20 tile: 8 lies in the first, 28 = 20 + 8 in
    // the second, and 15 is past the red.
    EXPECT_TRUE(near(at(px, 8, 8), kRed));
    EXPECT_TRUE(near(at(px, 28, 8), kRed));
    EXPECT_TRUE(near(at(px, 15, 15), kBlack));

    const std::string tooMany =
        "$.gui.layers[0].tileScale: too many tiles: use a bigger image or a larger tileScale";
    // One unit more than the full case: ceil(641 / 10) = 65 columns by 64 rows make 4160 tiles,
    // over 4096. A partly visible column counts as a whole one.
    EXPECT_EQ(load(R"([{"type": "image", "fit": "tile", "w": 641, "h": 640, )" + tile + "}]"),
              tooMany);
    // tileScale 0 counts as 0.01 and tiles are at least 1 x 1: 100 x 100 tiles here.
    EXPECT_EQ(load(R"([{"type": "image", "fit": "tile", "tileScale": 0, )" + tile + "}]"), tooMany);
    // The scale becomes 0.01 and 10 * 0.01 = 0.1 is raised to 1, so the box takes 64 x 64 = 4096
    // tiles, exactly the limit, which is still allowed.
    EXPECT_EQ(load(R"([{"type": "image", "fit": "tile", "tileScale": 0, "w": 64, "h": 64, )" +
                   tile + "}]"),
              "no error");
    // A box too large to count in integers still stops at the limit.
    EXPECT_EQ(load(R"([{"type": "image", "fit": "tile", "w": 1e30, "h": 1e30, )" + tile + "}]"),
              tooMany);
}

TEST_F(Pictures, FormatsAreToldByContentNotByName) {
    // The PNG signature replaces the hint taken from the extension.
    write("stripes.svg", widePng());  // PNG data named .svg
    // JPEG data is recognised before the extension is used at all.
    write("photo.png", redJpeg());    // JPEG data named .png
    const uint32_t* px = draw(R"([{"type": "image", "src": "stripes.svg", "w": 50},
                                  {"type": "image", "src": "photo.png", "x": 50, "w": 50}])");
    // Squeezed into 50 units, each stripe is 12.5 wide: red ends at 12.5 and blue runs from 25 to
    // 37.5.
    EXPECT_TRUE(near(at(px, 5, 50), kRed));
    EXPECT_TRUE(near(at(px, 30, 50), kBlue));
    // JPEG is lossy, so the colour gets a wider tolerance than the PNG probes.
    EXPECT_TRUE(near(at(px, 75, 50), kRed, 6)) << "decoded as JPEG";
    // An upper-case extension still chooses the decoder when the content says nothing.
    write("logo.SVG", bytesOf("<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'>"
                              "<rect width='4' height='4' fill='#0000ff'/></svg>"));
    px = draw(R"([{"type": "image", "src": "logo.SVG"}])");
    EXPECT_TRUE(near(at(px, 50, 50), kBlue));
}

TEST_F(Pictures, UndecodablePicturesGiveTheirMessage) {
    std::vector<std::uint8_t> damagedJpeg = redJpeg();
    // Forty bytes still pass `isJpeg`, so the failure comes from the JPEG branch with its own
    // message and never falls back to the extension.
    damagedJpeg.resize(40);  // signature kept, image data cut
    write("damaged.jpg", damagedJpeg);
    // A frame header claiming 20000 x 20000 pixels (1.6 GB decoded) is refused.
    std::vector<std::uint8_t> hugeJpeg = redJpeg();
    // After FF C0 come two length bytes and one precision byte, then height and width, high byte
    // first, which puts them at i + 5 to i + 8. The loop bound keeps those writes inside the data.
    for (size_t i = 0; i + 9 < hugeJpeg.size(); ++i)
        if (hugeJpeg[i] == 0xFF && hugeJpeg[i + 1] == 0xC0) {
            hugeJpeg[i + 5] = hugeJpeg[i + 7] = 0x4E;  // height and width 0x4E20
            hugeJpeg[i + 6] = hugeJpeg[i + 8] = 0x20;
            break;
        }
    write("huge.jpg", hugeJpeg);
    write("noise.png", bytesOf("this is not a picture at all"));
    write("tiny.png", {0x89, 0x50, 0x4E});                               // not sniffed
    // `isPng` asks for at least nine bytes, so these eight do not count as PNG and the hint stays
    // "bin".
    write("sig.bin", {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A});  // only the signature
    write("cut.PNG", {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0});  // a cut PNG
    // Only JPEG and PNG are told by content, so this markup keeps the hint of its extension and
    // fails as a JPEG.
    write("photo.JPEG", bytesOf("<svg xmlns='http://www.w3.org/2000/svg'/>"));    // hint jpg
    // Empty data is refused before the vector layer is called.
    write("empty.svg", {});
    write("broken.json", bytesOf("{\"v\": \"5.7.0\", \"layers\": ["));
    struct Case {
        const char* file;
        const char* reason;
    } cases[] = {
        {"damaged.jpg", "a damaged or unsupported JPEG"},
        {"huge.jpg", "a damaged or unsupported JPEG"},
        {"noise.png", "supported: png, jpg, svg, Lottie .json"},
        {"tiny.png", "supported: png, jpg, svg, Lottie .json"},
        {"sig.bin", "supported: png, jpg, svg, Lottie .json"},
        {"cut.PNG", "supported: png, jpg, svg, Lottie .json"},
        {"photo.JPEG", "supported: png, jpg, svg, Lottie .json"},
        {"empty.svg", "supported: png, jpg, svg, Lottie .json"},
        {"broken.json", "supported: png, jpg, svg, Lottie .json"},
    };
    // The two reasons tell the paths apart: data with a JPEG signature gets the first, all other
    // failures the second. The `.src` in the path is added by `naturalPicture`.
    for (const Case& c : cases)
        EXPECT_EQ(
            load(std::string(R"([{"type": "image", "src": ")") + c.file + R"("}])"),
            std::string("$.gui.layers[0].src: cannot decode '") + c.file + "' (" + c.reason + ")");
    // The previous layout stays after every failure.
    const uint32_t* px = gui.render(100, 100);
    ASSERT_NE(px, nullptr);
}

// Order matters in several cases. An unknown fit is reported although `missing.png` does not
// exist, because the fit is checked before the file is read. The bad `align` and `aspect` cases
// use markup with a size, since a picture without one returns before those keys are read. A
// numeric `svg` is an error and not a placeholder, because `hasPicture` only asks whether that key
// exists.
TEST_F(Pictures, PictureErrorsNameTheirKey) {
    struct Case {
        const char* layer;
        std::string error;
    } cases[] = {
        {R"({"type": "image", "src": "assets/missing.png"})",
         "$.gui.layers[0].src: cannot read asset 'assets/missing.png' (looked in " + folder.path() +
             "/assets/missing.png)"},
        {R"({"type": "image", "src": "../outside.png"})",
         "$.gui.layers[0].src: \"../outside.png\" leads outside the project folder"},
        {R"({"type": "image", "svg": "<svg"})", "$.gui.layers[0].svg: invalid inline SVG"},
        {R"({"type": "image", "svg": 3})", "$.gui.layers[0].svg: must be a string"},
        {R"({"type": "image", "src": "missing.png", "fit": "fill"})",
         "$.gui.layers[0].fit: unknown fit 'fill' (use stretch, contain, cover, none, tile)"},
        {R"({"type": "image", "svg": "<svg xmlns='http://www.w3.org/2000/svg' width='2' height='2'/>", "fit": "none", "align": [0.5]})",
         "$.gui.layers[0].align: must be [x, y] in 0..1 (0 = left/top, 1 = right/bottom)"},
        {R"({"type": "image", "svg": "<svg xmlns='http://www.w3.org/2000/svg' width='2' height='2'/>", "fit": "tile", "align": "center"})",
         "$.gui.layers[0].align: must be [x, y] in 0..1 (0 = left/top, 1 = right/bottom)"},
        {R"({"type": "image", "svg": "<svg xmlns='http://www.w3.org/2000/svg' width='2' height='2'/>", "fit": "cover", "aspect": "2"})",
         "$.gui.layers[0].aspect: must be a number"},
        {R"({"type": "lottie"})", "$.gui.layers[0]: needs 'src' (a Lottie .json file)"},
        {R"({"type": "lottie", "src": ""})", "$.gui.layers[0]: needs 'src' (a Lottie .json file)"},
        {R"({"type": "lottie", "src": "notes.txt"})",
         "$.gui.layers[0].src: cannot load Lottie animation 'notes.txt'"},
    };
    // The file has to exist, so that the error is about its content and not about reading it.
    write("notes.txt", bytesOf("not an animation"));
    for (const Case& c : cases) EXPECT_EQ(load(std::string("[") + c.layer + "]"), c.error);
}

// `hasPicture` is false for an absent, empty or non-string `src`, so even the number 5 loads
// without an error.
TEST_F(Pictures, MissingOrEmptySourceShowsThePlaceholder) {
    for (const char* keys : {"", R"(, "src": "")", R"(, "src": 5)"}) {
        const uint32_t* px = draw(
            std::string(R"([{"type": "image", "x": 10, "y": 10, "w": 80, "h": 80)") + keys + "}]");
        int outline = 0;
        for (int y = 20; y < 80; ++y) outline += at(px, 11, y).r > 40;
        // More than 20 of the 60 probed rows must be lit just inside the left edge, so the outline
        // may have gaps; the centre must stay empty.
        EXPECT_GT(outline, 20) << keys;
        EXPECT_TRUE(near(at(px, 50, 50), kBlack)) << keys;
    }
}

// `naturalPicture` looks for `svg` first and then never reads `src`. The probed point would be red
// if the file were shown.
TEST_F(Pictures, InlineSvgWinsOverTheFile) {
    write("wide.png", widePng());
    const uint32_t* px = draw(R"([{"type": "image", "src": "wide.png",
        "svg": "<svg xmlns='http://www.w3.org/2000/svg' width='2' height='2'><rect width='2' height='2' fill='#00ff00'/></svg>"}])");
    EXPECT_TRUE(near(at(px, 5, 50), kGreen));
}

TEST_F(Pictures, ALottieLayerPlays) {
    write("anim/square.json", bytesOf(kMovingSquare));
    const uint32_t* px = draw(R"([{"type": "lottie", "src": "anim/square.json"}])");
    EXPECT_TRUE(near(at(px, 20, 50), kRed));
    EXPECT_TRUE(near(at(px, 76, 50), kBlack));
    gui.tick(0.9);  // frame 27 of 30
    // The tick only moves the playback position, so the pixels must be rendered again.
    px = gui.render(100, 100);
    EXPECT_TRUE(near(at(px, 20, 50), kBlack));
    EXPECT_TRUE(near(at(px, 76, 50), kRed));
    // With "loop": false the layer stays on its first frame; size 0 keeps the natural size.
    EXPECT_EQ(load(R"([{"type": "lottie", "src": "anim/square.json", "w": 0, "h": 0,
                        "loop": false}])"),
              "no error");
    gui.tick(0);
    // The same step moved the looping layer to frame 27 above; here the square must stay where it
    // was.
    gui.tick(0.9);
    px = gui.render(100, 100);
    EXPECT_TRUE(near(at(px, 20, 50), kRed)) << "not played, drawn at 100 x 100";
}

TEST_F(Pictures, LottieAssetsStayInsideTheProjectFolder) {
    // `layers` is empty, so no layer uses the image: a refusal has to come from the asset entry
    // itself. The messages below show that `u` and `p` are joined into one path.
    auto withAsset = [](const std::string& asset) {
        return std::string(R"({"v": "5.7.0", "fr": 30, "ip": 0, "op": 30, "w": 10, "h": 10,
            "assets": [{"id": "image_0", "w": 10, "h": 10, )") +
               asset + R"(}], "layers": []})";
    };
    write("ok.json", bytesOf(withAsset(R"("u": "images/", "p": "dot.png", "e": 0)")));
    write("images/dot.png", squarePng());
    write("up.json", bytesOf(withAsset(R"("u": "../", "p": "secret.png", "e": 0)")));
    write("absolute.json", bytesOf(withAsset(R"("u": "/etc/", "p": "passwd")")));
    // A data URI holds the image itself and names no file, so the path check must let it through.
    write(
        "embedded.json",
        bytesOf(withAsset(
            R"("u": "", "p": "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAFklEQVQI12P8z8DAwMDAxMDAwMDAAAANHQEDK+mmyAAAAABJRU5ErkJggg==", "e": 1)")));
    EXPECT_EQ(load(R"([{"type": "lottie", "src": "ok.json"}])"), "no error");
    EXPECT_EQ(load(R"([{"type": "lottie", "src": "embedded.json"}])"), "no error");
    // No such file is written by the test, so the path is refused for where it leads and not
    // because reading failed.
    EXPECT_EQ(load(R"([{"type": "lottie", "src": "up.json"}])"),
              "$.gui.layers[0].src: \"../secret.png\" leads outside the project folder");
    EXPECT_EQ(load(R"([{"type": "lottie", "src": "absolute.json"}])"),
              "$.gui.layers[0].src: \"/etc/passwd\" is an absolute path; name a file inside the "
              "project folder");
    // The same check when a Lottie file is shown as a still picture.
    EXPECT_EQ(load(R"([{"type": "image", "src": "up.json"}])"),
              "$.gui.layers[0].src: \"../secret.png\" leads outside the project folder");
}

TEST(LottieGuard, ExpressionsAreRemovedAndEverythingElseKept) {
    // The key "x" has two meanings here: a string is an expression, while an object is a value, as
    // in the split position and the mask. Dropping every "x" by name would lose the values.
    const std::string source = R"({"w": 10, "layers": [{"ks": {
        "p": {"s": true, "x": {"a": 0, "k": 5, "x": "while(true){}"}, "y": {"a": 0, "k": 6}},
        "r": {"a": 0, "k": 0, "x": "var $bm_rt = time * 360;"}},
        "masksProperties": [{"x": {"a": 0, "k": 2}}]}]})";
    const auto guarded = guardedLottie({source.begin(), source.end()}, "/p", "$.x");
    ASSERT_TRUE(guarded.has_value());
    // Comparing parsed JSON leaves the guard free to change spacing and key order.
    const Json result = Json::parse(*guarded);
    const Json& ks = result["layers"][0]["ks"];
    EXPECT_FALSE(ks["r"].contains("x"));
    EXPECT_EQ(ks["r"]["k"], 0);
    EXPECT_TRUE(ks["p"]["x"].is_object()) << "a split position's x is a value, not a script";
    // The object under "x" is kept but still searched, so the script nested inside it is gone.
    EXPECT_FALSE(ks["p"]["x"].contains("x"));
    EXPECT_EQ(ks["p"]["x"]["k"], 5);
    EXPECT_EQ(result["layers"][0]["masksProperties"][0]["x"]["k"], 2);
    EXPECT_EQ(result["w"], 10);

    // This is valid JSON, but an array and not an object. The guard gives no value for it, which
    // `loadPicture` and `loadLottie` turn into their load errors.
    const std::string notJson = "[1, 2]";
    EXPECT_FALSE(guardedLottie({notJson.begin(), notJson.end()}, "/p", "$.x").has_value());
}

}  // namespace
}  // namespace orvane::gui
