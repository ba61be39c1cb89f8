/*
 * Loads pictures through the public interface, draws them on a small probe canvas and compares
 * single pixels, or checks just the result codes and reported sizes. Most inputs are built in
 * memory; the two-colour images are red on the left and blue on the right, so position and stretch
 * show in a few samples. Pixels are read after draw(). A picture added to a canvas is left to it,
 * while one that never reaches a canvas is released with Paint::rel, except where an Animation
 * holds it.
 */
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "gui/vg/testing/image_fixtures.h"
#include "gui/vg/testing/probe_canvas.h"
#include "gui/vg/vector_graphics.h"

namespace tvg {
namespace {

using testing::base64;
using testing::EngineTest;
using testing::kClear;
using testing::near;
using testing::ProbeCanvas;
using testing::Rgba;
using testing::twoColourJpeg;
using testing::twoColourPng;

constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};

// Returns the picture even when the load fails or gives an unexpected result, so the caller has to
// add it to a canvas or release it in either case.
Picture* pictureFrom(const std::string& data, const char* type, const char* rpath = nullptr,
                     Result expected = Result::Success) {
    Picture* p = Picture::gen();
    EXPECT_EQ(p->load(data.data(), static_cast<uint32_t>(data.size()), type, rpath, true), expected)
        << "type " << type;
    return p;
}

using Pictures = EngineTest;

TEST_F(Pictures, PngPixelsLandWhereDrawnAndStretchToTheSizeSet) {
    const std::string png = twoColourPng(8, 4);
    ProbeCanvas pc(40, 30);
    Picture* picture = pictureFrom(png, "png");
    float w = 0, h = 0;
    // No size is set yet, so this is the natural size of the PNG.
    ASSERT_EQ(picture->size(&w, &h), Result::Success);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 4);
    // Stretched to 16 x 16 and moved by 10, the picture covers 10 to 25 on both axes, with the
    // colours meeting at x = 18.
    picture->size(16, 16);
    picture->translate(10, 10);
    pc.add(picture);
    pc.draw();
    // Row 24 is 14 rows into the picture. At its natural height of 4 nothing would be drawn there.
    EXPECT_TRUE(near(pc.at(13, 24), kRed));
    EXPECT_TRUE(near(pc.at(23, 11), kBlue));
    EXPECT_TRUE(near(pc.at(9, 9), kClear));
    // Column 26 is the first one past the right edge.
    EXPECT_TRUE(near(pc.at(26, 20), kClear));
    EXPECT_TRUE(near(pc.at(20, 27), kClear));
}

TEST_F(Pictures, JpegPixelsLandWhereDrawnFromTheFileOrFromDecodedPixels) {
    const std::string jpeg = twoColourJpeg(32, 16);
    ProbeCanvas pc(40, 20);
    Picture* fromFile = pictureFrom(jpeg, "jpg");
    pc.add(fromFile);

    // The renderer's own path: decoded RGBA bytes handed over as ABGR8888 words.
    std::vector<uint32_t> rgba(4 * 4);
    for (size_t i = 0; i < rgba.size(); ++i) {
        // Blue, as R, G, B, A bytes. Copying them with memcpy keeps their order in memory, which
        // is what the decoded data would have.
        const uint8_t bytes[4] = {0, 0, 255, 255};
        std::memcpy(&rgba[i], bytes, 4);
    }
    Picture* fromPixels = Picture::gen();
    ASSERT_EQ(fromPixels->load(rgba.data(), 4, 4, ColorSpace::ABGR8888, true), Result::Success);
    // The 4 x 4 block then covers x 34 to 37 and y 2 to 5, clear of the 32 pixel wide JPEG.
    fromPixels->translate(34, 2);
    pc.add(fromPixels);
    pc.draw();

    // JPEG is lossy, so its colours get a wider tolerance than the raw pixels below.
    EXPECT_TRUE(near(pc.at(4, 8), kRed, 12));
    EXPECT_TRUE(near(pc.at(27, 8), kBlue, 12));
    EXPECT_TRUE(near(pc.at(33, 8), kClear));
    EXPECT_TRUE(near(pc.at(35, 3), kBlue));
    EXPECT_TRUE(near(pc.at(35, 7), kClear));
}

// The four words describe one colour, red at alpha 128. The spaces ending in S hold straight
// channels, so red is 255 there; in the others it is already multiplied, 255 * 128 / 255 = 128.
// Mixing up the byte order or the alpha kind in a space changes the pixel drawn.
TEST_F(Pictures, RawPixelsReadEveryColourSpace) {
    const uint8_t redHalf[4] = {128, 0, 0, 128};  // premultiplied RGBA bytes
    const uint8_t redStraight[4] = {255, 0, 0, 128};
    uint32_t abgr, abgrS;
    std::memcpy(&abgr, redHalf, 4);
    std::memcpy(&abgrS, redStraight, 4);
    struct Case {
        ColorSpace space;
        uint32_t word;
    } cases[] = {
        {ColorSpace::ABGR8888, abgr},
        {ColorSpace::ABGR8888S, abgrS},
        {ColorSpace::ARGB8888, 0x80800000u},
        {ColorSpace::ARGB8888S, 0x80ff0000u},
    };
    for (const Case& c : cases) {
        ProbeCanvas pc(4, 4);
        const uint32_t pixels[4] = {c.word, c.word, c.word, c.word};
        Picture* p = Picture::gen();
        ASSERT_EQ(p->load(pixels, 2, 2, c.space, true), Result::Success);
        pc.add(p);
        pc.draw();
        // The expected value is straight: premultiplied red 128 at alpha 128 comes back as 255.
        EXPECT_TRUE(near(pc.at(1, 1), {255, 0, 0, 128}))
            << "colour space " << static_cast<int>(c.space);
    }
}

TEST_F(Pictures, SvgWithOnlyAViewBoxReportsItAndStaysSharpWhenScaled) {
    const std::string svg =
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">)"
        R"(<rect x="4.5" y="4.5" width="15" height="15" fill="#00ff00"/></svg>)";
    ProbeCanvas pc(100, 100);
    Picture* picture = pictureFrom(svg, "svg");
    float w = 0, h = 0;
    picture->size(&w, &h);
    EXPECT_EQ(w, 24);
    EXPECT_EQ(h, 24);
    // Scales by 4 through the matrix rather than size(), so the natural size stays 24 x 24 and
    // only the drawing grows.
    picture->transform({4, 0, 0, 0, 4, 0, 0, 0, 1});
    pc.add(picture);
    pc.draw();
    // The edge at 4.5 lands on device pixel 18 exactly: a bitmap scaled 4x would smear it.
    EXPECT_TRUE(near(pc.at(17, 50), kClear));
    EXPECT_TRUE(near(pc.at(18, 50), {0, 255, 0, 255}));
    // The right edge is at (4.5 + 15) * 4 = 78, so column 77 is the last one filled.
    EXPECT_TRUE(near(pc.at(77, 50), {0, 255, 0, 255}));
    EXPECT_TRUE(near(pc.at(78, 50), kClear));
}

// A missing side follows from the other through the viewBox ratio: width 40 with a 4 x 2 box gives
// height 20, and height 10 gives width 20. An inch counts as 96 pixels. A percentage has nothing
// to relate to and counts as missing, which leaves the viewBox size. With neither sides nor a
// viewBox the size is 0 x 0, yet the load succeeds.
TEST_F(Pictures, SvgNaturalSizeIsItsSizeWithTheViewBoxAspectForAMissingSide) {
    struct Case {
        const char* attributes;
        float w, h;
    } cases[] = {
        {R"(width="40" height="20" viewBox="0 0 4 2")", 40, 20},
        {R"(width="40" viewBox="0 0 4 2")", 40, 20},
        {R"(height="10" viewBox="0 0 4 2")", 20, 10},
        {R"(width="1in" viewBox="0 0 2 1")", 96, 48},
        {R"(width="50%" viewBox="0 0 4 2")", 4, 2},
        {R"(viewBox="0 0 24 12")", 24, 12},
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        const std::string svg = std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" )") +
                                c.attributes + R"(><rect width="4" height="2" fill="red"/></svg>)";
        Picture* p = pictureFrom(svg, "svg");
        // Starting from -1 tells a reported size of 0 x 0 from outputs that were never written.
        float w = -1, h = -1;
        p->size(&w, &h);
        EXPECT_FLOAT_EQ(w, c.w);
        EXPECT_FLOAT_EQ(h, c.h);
        Paint::rel(p);
    }
}

TEST_F(Pictures, SvgReferencesResolveAgainstTheResourcePath) {
    const testing::TestFolder folder;
    const auto& dir = folder.path();
    { std::ofstream(dir / "dot.png", std::ios::binary) << twoColourPng(2, 2); }
    const std::string svg =
        R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )"
        R"(width="20" height="20"><image xlink:href="dot.png" width="20" height="20"/></svg>)";
    ProbeCanvas pc(20, 20);
    pc.add(pictureFrom(svg, "svg", dir.c_str()));
    // Without a resource path the reference has no folder to resolve against. pictureFrom still
    // expects success: a missing image does not fail the whole SVG.
    Picture* unresolved = pictureFrom(svg, "svg");
    unresolved->translate(100, 0);  // off the canvas: only loading matters
    pc.add(unresolved);
    pc.draw();
    // The 2 x 2 image is stretched to 20 x 20, so its pixels are centred on x = 5 and x = 15.
    // Sampling beside those centres keeps away from the blend around x = 10.
    EXPECT_TRUE(near(pc.at(4, 10), kRed, 8));
    EXPECT_TRUE(near(pc.at(15, 10), kBlue, 8));
}

// A 100 x 100 Lottie of 30 frames at 30 fps: a red 20 x 20 square moving from x = 20 to x = 80.
const std::string kMovingSquare = R"({
  "v": "5.7.0", "fr": 30, "ip": 0, "op": 30, "w": 100, "h": 100, "ddd": 0, "assets": [],
  "layers": [{
    "ddd": 0, "ind": 1, "ty": 4, "nm": "square", "ip": 0, "op": 30, "st": 0, "sr": 1,
    "ks": {
      "o": {"a": 0, "k": 100}, "r": {"a": 0, "k": 0}, "a": {"a": 0, "k": [0, 0, 0]},
      "s": {"a": 0, "k": [100, 100, 100]},
      "p": {"a": 1, "k": [
        {"t": 0, "s": [20, 50, 0], "e": [80, 50, 0],
         "i": {"x": [1], "y": [1]}, "o": {"x": [0], "y": [0]}},
        {"t": 29, "s": [80, 50, 0]}]}
    },
    "shapes": [
      {"ty": "rc", "d": 1, "p": {"a": 0, "k": [0, 0]}, "s": {"a": 0, "k": [20, 20]}, "r": {"a": 0, "k": 0}},
      {"ty": "fl", "c": {"a": 0, "k": [1, 0, 0, 1]}, "o": {"a": 0, "k": 100}, "r": 1}
    ]
  }]
})";

// Drawn at half size, the 20 x 20 square becomes 10 x 10 and its centre moves from (10, 25) on the
// first frame to (40, 25) on the last. Each sample point is therefore red on one frame and clear
// on the other.
TEST_F(Pictures, LottieAnimationShowsDifferentPixelsAtTwoFrames) {
    std::unique_ptr<Animation> animation(Animation::gen());
    Picture* picture = animation->picture();
    ASSERT_EQ(
        picture->load(kMovingSquare.data(), kMovingSquare.size(), "lottie+json", nullptr, true),
        Result::Success);
    EXPECT_EQ(animation->totalFrame(), 30);
    // 30 frames at 30 frames per second.
    EXPECT_NEAR(animation->duration(), 1.0, 1e-6);
    picture->size(50, 50);  // drawn at half size

    ProbeCanvas pc(50, 50);
    // The canvas takes its hold beside the one the animation already has.
    pc.add(picture);
    pc.draw();
    EXPECT_TRUE(near(pc.at(10, 25), kRed, 6)) << "frame 0: square around (20, 50) / 2";
    EXPECT_TRUE(near(pc.at(40, 25), kClear));

    EXPECT_EQ(animation->frame(28.6f), Result::Success) << "rounds to 29";
    EXPECT_EQ(animation->frame(29), Result::InsufficientCondition) << "already shown";
    // The accepted frame change marked the picture as changed, so this draw has to render it anew.
    pc.draw();
    EXPECT_TRUE(near(pc.at(10, 25), kClear));
    EXPECT_TRUE(near(pc.at(40, 25), kRed, 6)) << "last frame: square around (80, 50) / 2";
    // The canvas released its hold; the animation still owns its picture.
    ASSERT_EQ(pc.canvas().remove(picture), Result::Success);
    // One reference is left, the one taken in Animation::gen().
    EXPECT_EQ(picture->refCnt(), 1);
}

TEST_F(Pictures, LottieDataLoadedAgainIsParsedAgain) {
    std::string blueSquare = kMovingSquare;
    const std::string red = R"("k": [1, 0, 0, 1])";
    // The fill colour is the only place with this text, so the two files differ in nothing else.
    blueSquare.replace(blueSquare.find(red), red.size(), R"("k": [0, 0, 1, 1])");
    ProbeCanvas pc(100, 100);
    // The cast gives both list elements the same pointer type, which the braced list needs to be
    // deduced.
    for (const std::string* json : {&kMovingSquare, static_cast<const std::string*>(&blueSquare)}) {
        Picture* p = Picture::gen();
        ASSERT_EQ(p->load(json->data(), json->size(), "lottie+json", nullptr, true),
                  Result::Success);
        // On frame 0 the square is centred on (20, 50). The offsets put the red one at (20, 30)
        // and the blue one at (20, 70), 20 rows apart, so neither covers the other.
        p->translate(0, json == &kMovingSquare ? -20 : 20);
        pc.add(p);
    }
    pc.draw();
    EXPECT_TRUE(near(pc.at(20, 30), kRed, 6));
    EXPECT_TRUE(near(pc.at(20, 70), kBlue, 6)) << "not the first file's cached model";
}

TEST_F(Pictures, DuplicatesShareTheContentAndDrawOnTheirOwn) {
    const std::string png = twoColourPng(2, 2);
    ProbeCanvas pc(40, 10);
    Picture* model = pictureFrom(png, "png");
    // Set before duplicating, because the copies inherit the size: four tiles of 10 fill the
    // canvas width of 40.
    model->size(10, 10);
    for (int i = 0; i < 4; ++i) {
        Paint* tile = model->duplicate();
        ASSERT_NE(tile, nullptr);
        tile->translate(10.0f * i, 0);
        pc.add(tile);
    }
    // Released before the draw, so the tiles have to keep the shared content alive by themselves.
    Paint::rel(model);
    pc.draw();
    for (int i = 0; i < 4; ++i) {
        // Offsets 2 and 7 fall in the left and right half of each 10 pixel tile.
        EXPECT_TRUE(near(pc.at(10 * i + 2, 5), kRed)) << "tile " << i;
        EXPECT_TRUE(near(pc.at(10 * i + 7, 5), kBlue)) << "tile " << i;
    }
}

// A PNG or JPEG loads under any of these names, even .json, because its signature wins. An SVG has
// no such signature: it needs its extension, in either case, and is refused when named .png. An
// empty file is refused before its type matters.
TEST_F(Pictures, FilesLoadByTheirSignatureElseTheirExtension) {
    const testing::TestFolder folder;
    const auto& dir = folder.path();
    const std::string svg =
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="6" height="3"><rect/></svg>)";
    struct Case {
        const char* name;
        std::string bytes;
        float w, h;  // 0: refused
    } cases[] = {
        {"pic.png", twoColourPng(4, 2), 4, 2},
        {"png-named.svg", twoColourPng(4, 2), 4, 2},
        {"jpeg-named.png", twoColourJpeg(8, 4), 8, 4},
        {"jpeg-named.json", twoColourJpeg(8, 4), 8, 4},
        {"drawing.SVG", svg, 6, 3},
        {"svg-named.png", svg, 0, 0},
        {"empty.png", "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before the load opens it.
        std::ofstream(dir / c.name, std::ios::binary) << c.bytes;
        Picture* picture = Picture::gen();
        const Result r = picture->load((dir / c.name).c_str());
        EXPECT_EQ(r == Result::Success, c.w > 0);
        // A refused file leaves these at 0, since size() then writes nothing, and that matches the
        // zeros in the table.
        float w = 0, h = 0;
        picture->size(&w, &h);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        Paint::rel(picture);
    }
    // Neither a missing file nor a pipe (which would block a plain open) loads.
    mkfifo((dir / "pipe.png").c_str(), 0600);
    // One picture serves all three attempts, as a refused load leaves it as it was.
    Picture* picture = Picture::gen();
    EXPECT_NE(picture->load((dir / "missing.png").c_str()), Result::Success);
    EXPECT_NE(picture->load((dir / "pipe.png").c_str()), Result::Success);
    EXPECT_NE(picture->load(dir.c_str()), Result::Success) << "a folder";
    Paint::rel(picture);
}

// The cuts fall at different depths, from inside the header to the middle of the pixel data, so
// both the header check and the row decoding get to fail. Other rows pair sound data with the
// wrong hint, or well-formed text with the wrong format.
TEST_F(Pictures, DamagedOrMismatchedDataFailsCleanly) {
    const std::string png = twoColourPng(8, 8);
    const std::string jpeg = twoColourJpeg(16, 16);
    struct Case {
        const char* what;
        std::string data;
        const char* type;
    } cases[] = {
        {"truncated PNG", png.substr(0, 40), "png"},
        {"PNG with its data cut in half", png.substr(0, png.size() / 2), "png"},
        {"garbage as PNG", std::string(64, 'x'), "png"},
        {"PNG data as JPEG", png, "jpg"},
        {"JPEG header only", jpeg.substr(0, 20), "jpg"},
        {"JPEG cut short", jpeg.substr(0, jpeg.size() / 3), "jpg"},
        {"not XML", "<svg <<", "svg"},
        {"not SVG", "<html></html>", "svg"},
        {"truncated Lottie", kMovingSquare.substr(0, 100), "lottie+json"},
        {"JSON that is not Lottie", "[1, 2, 3]", "lottie+json"},
        {"garbage without a hint", std::string(64, '\x01'), ""},
    };
    for (const Case& c : cases) {
        Picture* p = Picture::gen();
        // Only success is ruled out, because the code differs: known hints give Unknown, the empty
        // one NonSupport.
        EXPECT_NE(
            p->load(c.data.data(), static_cast<uint32_t>(c.data.size()), c.type, nullptr, true),
            Result::Success)
            << c.what;
        float w = 0, h = 0;
        // A decoder that failed halfway must not leave partial content behind; size() would
        // succeed if a loader had been installed.
        EXPECT_EQ(p->size(&w, &h), Result::InsufficientCondition) << c.what << ": nothing loaded";
        Paint::rel(p);
    }
}

// 16384 is the longest side allowed, so the first two rows sit on either side of the limit. The
// images are 1 or 2 pixels across, which keeps them far below the pixel budget and leaves the side
// check as the only reason to refuse.
TEST_F(Pictures, ImagesAboveTheSizeLimitAreRefused) {
    struct Case {
        const char* what;
        std::string data;
        const char* type;
        Result expected;
    } cases[] = {
        {"PNG 16384 wide", twoColourPng(16384, 1), "png", Result::Success},
        {"PNG 16385 wide", twoColourPng(16385, 1), "png", Result::Unknown},
        {"JPEG 16385 high", twoColourJpeg(2, 16385), "jpg", Result::Unknown},
    };
    for (const Case& c : cases) {
        Picture* p = pictureFrom(c.data, c.type, nullptr, c.expected);
        Paint::rel(p);
    }
    // Raw pixels are checked before they are read.
    const uint32_t one = 0;
    // Just one pixel backs these calls, so reading the claimed size would run past it.
    Picture* raw = Picture::gen();
    EXPECT_NE(raw->load(&one, 16385, 1, ColorSpace::ARGB8888, true), Result::Success);
    // Both sides are within 16384, but 8192 * 8193 is 67,117,056 pixels, 8192 more than the
    // 67,108,864 allowed.
    EXPECT_NE(raw->load(&one, 8192, 8193, ColorSpace::ARGB8888, true), Result::Success)
        << "more than 64 Mpx";
    Paint::rel(raw);
}

// The reference goes in unescaped, so it must not contain quotes or other XML special characters.
// It may be a data URI or a file name.
std::string svgWithImage(const std::string& href) {
    return R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )"
           R"(width="20" height="20"><image xlink:href=")" +
           href + R"(" width="20" height="20"/></svg>)";
}

// The path lands in "p" as it is, for data URIs and file names alike; the empty folder in "u" adds
// nothing to it.
std::string lottieWithImage(const std::string& path) {
    return R"({"v": "5.7.0", "fr": 30, "ip": 0, "op": 10, "w": 20, "h": 20, "assets": [)"
           R"({"id": "img", "w": 2, "h": 2, "u": "", "e": 1, "p": ")" +
           path +
           R"("}], "layers": [{"ty": 2, "refId": "img", "ind": 1, "ip": 0, "op": 10, "st": 0,)"
           R"( "ks": {"o": {"a": 0, "k": 100}, "p": {"a": 0, "k": [0, 0, 0]}}}]})";
}

// A small image that loads stands beside the oversized one in both formats, which shows that the
// size is refused and not embedding as such. An image whose size cannot be read is refused too,
// not taken for a small one. One refused image fails the whole document.
TEST_F(Pictures, ImagesInsideSvgAndLottieAreCheckedBeforeTheyAreDecoded) {
    const std::string small = "data:image/png;base64," + base64(twoColourPng(2, 2));
    const std::string huge = "data:image/png;base64," + base64(twoColourPng(16385, 1));
    const testing::TestFolder folder;
    const auto& dir = folder.path();
    { std::ofstream(dir / "huge.png", std::ios::binary) << twoColourPng(16385, 1); }
    struct Case {
        const char* what;
        std::string data;
        const char* type;
        Result expected;
    } cases[] = {
        {"SVG with a small embedded PNG", svgWithImage(small), "svg", Result::Success},
        {"SVG with an embedded PNG 16385 wide", svgWithImage(huge), "svg", Result::Unknown},
        {"SVG naming a PNG file 16385 wide", svgWithImage("huge.png"), "svg", Result::Unknown},
        {"SVG with an embedded image of unknown size", svgWithImage("data:image/png;base64,AAAA"),
         "svg", Result::Unknown},
        {"Lottie with a small embedded PNG", lottieWithImage(small), "lottie+json",
         Result::Success},
        {"Lottie with an embedded PNG 16385 wide", lottieWithImage(huge), "lottie+json",
         Result::Unknown},
        {"Lottie naming a PNG file 16385 wide", lottieWithImage("huge.png"), "lottie+json",
         Result::Unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows that name huge.png need the folder. Without it the SVG would load with its
        // image unresolved, as in the resource path test, and the limit would not be reached.
        Paint::rel(pictureFrom(c.data, c.type, dir.c_str(), c.expected));
    }
}

}  // namespace
}  // namespace tvg
