/*
 * Checks how init and term calls are counted, which targets a canvas accepts, how pixels are laid
 * out in memory, and how clearing and paint order affect a draw. The engine tests call init and
 * term themselves and must leave the count at zero, while the rest run on EngineTest, because
 * SwCanvas::gen returns null when no engine is running. Pixel checks go through ProbeCanvas, and
 * the CanvasDrawing tests run once for each of the two colour spaces a target accepts.
 */
#include <cstring>

#include "gui/vg/testing/probe_canvas.h"
#include "gui/vg/vector_graphics.h"

namespace tvg {
namespace {

using testing::EngineTest;
using testing::near;
using testing::ProbeCanvas;
using testing::rect;
using testing::Rgba;

TEST(Engine, IsCountedCanvasesNeedItAndTheLastTermStopsIt) {
    // Holds only if no earlier test in the process left the engine running, so each init here
    // needs its matching term.
    EXPECT_EQ(Initializer::term(), Result::InsufficientCondition);
    EXPECT_EQ(SwCanvas::gen(), nullptr);

    ASSERT_EQ(Initializer::init(0), Result::Success);
    ASSERT_EQ(Initializer::init(0), Result::Success);
    ASSERT_EQ(Initializer::term(), Result::Success);
    // Two starts less one stop leave one, so canvases can still be made. This one is destroyed at
    // the end of the test, after the last term, so its destructor runs with the engine stopped.
    std::unique_ptr<SwCanvas> stillRunning(SwCanvas::gen());
    EXPECT_NE(stillRunning, nullptr);
    ASSERT_EQ(Initializer::term(), Result::Success);
    EXPECT_EQ(std::unique_ptr<SwCanvas>(SwCanvas::gen()), nullptr);
}

TEST(Engine, StoppingItDropsTheFontsAndANewStartRegistersAgain) {
    const std::string font = testing::readFile(testing::kDejaVuSans);
    ASSERT_FALSE(font.empty());
    EXPECT_EQ(Text::load("sans", font.data(), font.size(), "ttf", true),
              Result::InsufficientCondition);

    ASSERT_EQ(Initializer::init(0), Result::Success);
    ASSERT_EQ(Text::load("sans", font.data(), font.size(), "ttf", true), Result::Success);
    Text* text = Text::gen();
    EXPECT_EQ(text->font("sans"), Result::Success);
    ASSERT_EQ(Initializer::term(), Result::Success);

    ASSERT_EQ(Initializer::init(0), Result::Success);
    // The text object outlives the stop, but the name it used before no longer resolves until the
    // font is loaded again.
    EXPECT_EQ(text->font("sans"), Result::InsufficientCondition);
    ASSERT_EQ(Text::load("sans", font.data(), font.size(), "ttf", true), Result::Success);
    EXPECT_EQ(text->font("sans"), Result::Success);
    // The text was never given to a canvas, so the test has to release it.
    Paint::rel(text);
    ASSERT_EQ(Initializer::term(), Result::Success);
}

using CanvasTarget = EngineTest;

TEST_F(CanvasTarget, RefusesBuffersItCannotDrawInto) {
    std::vector<uint32_t> buffer(64 * 64);
    std::unique_ptr<SwCanvas> canvas(SwCanvas::gen());
    struct Case {
        const char* why;
        uint32_t* buffer;
        uint32_t stride, w, h;
        ColorSpace space;
        Result expected;
    } cases[] = {
        {"no buffer", nullptr, 64, 64, 64, ColorSpace::ARGB8888, Result::InvalidArguments},
        {"zero width", buffer.data(), 64, 0, 64, ColorSpace::ARGB8888, Result::InvalidArguments},
        {"zero height", buffer.data(), 64, 64, 0, ColorSpace::ARGB8888, Result::InvalidArguments},
        {"stride below width", buffer.data(), 32, 64, 64, ColorSpace::ARGB8888,
         Result::InvalidArguments},
        {"side above the limit", buffer.data(), 20000, 20000, 1, ColorSpace::ARGB8888,
         Result::InvalidArguments},
        {"premultiplied RGBA bytes", buffer.data(), 64, 64, 64, ColorSpace::ABGR8888,
         Result::NonSupport},
        {"straight ARGB words", buffer.data(), 64, 64, 64, ColorSpace::ARGB8888S,
         Result::NonSupport},
    };
    // The colour space is checked last, so the NonSupport rows need valid sizes to get that far.
    // The 20000 wide row is refused before any pixel is written, so the 64 x 64 buffer is big
    // enough.
    for (const Case& c : cases)
        EXPECT_EQ(canvas->target(c.buffer, c.stride, c.w, c.h, c.space), c.expected) << c.why;
    EXPECT_EQ(canvas->draw(true), Result::InsufficientCondition) << "no target was accepted";
}

TEST_F(CanvasTarget, ARefusedTargetLeavesTheCanvasWithoutOne) {
    std::unique_ptr<SwCanvas> canvas(SwCanvas::gen());
    canvas->add(rect(0, 0, 8, 8, 255, 0, 0));
    struct Case {
        const char* why;
        uint32_t* buffer;
        uint32_t side;
    } cases[] = {{"no buffer", nullptr, 8}, {"a side over the limit", nullptr, 20000}};
    // Both rounds share one canvas, so the second also shows that a good target is accepted after
    // a refusal.
    for (Case& c : cases) {
        auto old = std::make_unique<std::vector<uint32_t>>(64);
        ASSERT_EQ(canvas->target(old->data(), 8, 8, 8, ColorSpace::ARGB8888), Result::Success);
        ASSERT_EQ(canvas->draw(true), Result::Success);
        // The caller frees its old buffer and offers one the canvas refuses.
        old.reset();
        std::vector<uint32_t> fresh(8);
        // The side picks the buffer: 8 passes the null one, 20000 passes a real one so that only
        // the size is at fault.
        EXPECT_EQ(canvas->target(c.side == 8 ? c.buffer : fresh.data(), c.side, c.side, 1,
                                 ColorSpace::ARGB8888),
                  Result::InvalidArguments)
            << c.why;
        // A canvas that kept its former target would write into the freed buffer here.
        EXPECT_EQ(canvas->draw(true), Result::InsufficientCondition) << c.why;
        EXPECT_EQ(canvas->sync(), Result::InsufficientCondition) << c.why;
    }
}

TEST_F(CanvasTarget, PremultipliedArgbIsOneNativeWordPerPixel) {
    ProbeCanvas pc(8, 8, ColorSpace::ARGB8888);
    pc.add(rect(0, 0, 8, 8, 255, 0, 0, 128));
    pc.draw();
    // Row 3, column 3 of an 8 pixel wide target. Red is stored as 255 * 128 / 255 = 128, so the
    // word is about 0x80800000.
    const uint32_t word = pc.words()[3 * 8 + 3];
    EXPECT_NEAR(static_cast<int>(word >> 24), 128, 1);
    EXPECT_NEAR(static_cast<int>((word >> 16) & 0xff), 128, 1) << "red is premultiplied by alpha";
    EXPECT_EQ(word & 0xffff, 0u);
}

TEST_F(CanvasTarget, StraightRgbaIsBytesRedGreenBlueAlpha) {
    ProbeCanvas pc(8, 8, ColorSpace::ABGR8888S);
    pc.add(rect(0, 0, 8, 8, 255, 64, 0, 128));
    pc.draw();
    uint8_t bytes[4];
    // Copying the word out shows the byte order in memory. Premultiplied storage would give about
    // 128 for red and 32 for green, well outside the tolerance.
    std::memcpy(bytes, &pc.words()[3 * 8 + 3], 4);
    EXPECT_NEAR(bytes[0], 255, 2) << "red is not premultiplied";
    EXPECT_NEAR(bytes[1], 64, 2);
    EXPECT_EQ(bytes[2], 0);
    EXPECT_NEAR(bytes[3], 128, 1);
}

class CanvasDrawing : public EngineTest, public ::testing::WithParamInterface<ColorSpace> {};

TEST_P(CanvasDrawing, DrawWithoutClearingKeepsWhatIsThere) {
    ProbeCanvas pc(20, 10, GetParam());
    Shape* left = rect(0, 0, 10, 10, 255, 0, 0, 128);
    pc.add(left);
    pc.draw();
    ASSERT_EQ(pc.canvas().remove(left), Result::Success);
    pc.add(rect(10, 0, 10, 10, 0, 0, 255));
    // This draw uses up the box recorded by the removal yet leaves the red pixels in place. It
    // therefore marks the whole target for the next clearing draw, without which the red half
    // would survive the draw below.
    ASSERT_EQ(pc.canvas().draw(false), Result::Success);
    EXPECT_TRUE(near(pc.at(5, 5), {255, 0, 0, 128}));
    EXPECT_TRUE(near(pc.at(15, 5), {0, 0, 255, 255}));

    ASSERT_EQ(pc.canvas().draw(true), Result::Success);
    EXPECT_TRUE(near(pc.at(5, 5), testing::kClear)) << "clearing empties the target first";
}

TEST_P(CanvasDrawing, PaintsDrawBottomToTopAndPushAtInsertsBelow) {
    ProbeCanvas pc(10, 10, GetParam());
    Shape* red = rect(0, 0, 10, 10, 255, 0, 0);
    Shape* blue = rect(0, 0, 10, 10, 0, 0, 255);
    pc.add(red);
    // The new paint goes in before red in the list, which runs bottom to top, so blue becomes the
    // front and is covered.
    ASSERT_EQ(pc.canvas().add(blue, red), Result::Success);
    ASSERT_EQ(pc.canvas().paints().front(), blue);
    pc.draw();
    EXPECT_TRUE(near(pc.at(5, 5), {255, 0, 0, 255})) << "red stays on top";

    Shape* notOnCanvas = rect(0, 0, 1, 1, 0, 0, 0);
    Shape* refused = rect(0, 0, 1, 1, 0, 0, 0);
    // The position is looked up before the paint is adopted, so the refusal leaves its count at 0
    // and the test must release both shapes.
    EXPECT_EQ(pc.canvas().add(refused, notOnCanvas), Result::InvalidArguments);
    EXPECT_EQ(refused->refCnt(), 0) << "a refused paint stays the caller's";
    Paint::rel(notOnCanvas);
    Paint::rel(refused);
}

INSTANTIATE_TEST_SUITE_P(BothColourSpaces, CanvasDrawing,
                         ::testing::Values(ColorSpace::ARGB8888, ColorSpace::ABGR8888S),
                         testing::colourSpaceName);

}  // namespace
}  // namespace tvg
