/*
 * Measures text by drawing it and reading back the bounds of its ink; kerning and letter spacing
 * are read from layoutText's pen positions instead. The fixture registers one font as "sans",
 * text() builds a white paint in it, and ink() draws that paint on a fresh canvas. Expected sizes
 * come from font units: value / 2048 * points * 96 / 72 pixels, with tolerances for antialiasing
 * and side bearings. Drawing hands the paint to the canvas, so each measurement needs a new Text.
 */
#include "gui/vg/testing/probe_canvas.h"
#include "gui/vg/text_layout.h"
#include "gui/vg/vector_graphics.h"

namespace tvg {
namespace {

using testing::EngineTest;
using testing::near;
using testing::PixelBounds;
using testing::ProbeCanvas;

// DejaVu Sans: 2048 units per em; hhea ascent 1901, descent -483, no line gap; "H" is 1493 high.
constexpr float kUnitsPerEm = 2048;
// 2384 / 2048 is about 1.164 em, so a 15 point (20 pixel) line advances by about 23.3 pixels.
constexpr float kLineHeight = (1901 + 483) / kUnitsPerEm;  // in ems
constexpr float kCapHeight = 1493 / kUnitsPerEm;

// Registered without a copy, so it outlives every engine the tests start.
const std::string& dejaVu() {
    static const std::string font = testing::readFile(testing::kDejaVuSans);
    return font;
}

class Texts : public EngineTest {
protected:
    Texts() : font_(dejaVu()) {
        EXPECT_FALSE(font_.empty());
        // The copy argument stays at its default, false, so the engine keeps using font_'s bytes;
        // dejaVu() must go on returning a static string, not a temporary.
        EXPECT_EQ(Text::load("sans", font_.data(), font_.size()), Result::Success);
    }

    // The returned paint has no owner yet: add it to a canvas or scene, or free it with
    // Paint::rel. The check is an EXPECT because a gtest ASSERT cannot be used in a function that
    // returns a value.
    static Text* text(const char* utf8, float points) {
        Text* t = Text::gen();
        EXPECT_EQ(t->font("sans"), Result::Success);
        t->size(points);
        t->text(utf8);
        t->fill(255, 255, 255);
        return t;
    }

    // Draws the text alone and returns where its ink is.
    static PixelBounds ink(Text* t, int w = 400, int h = 300) {
        // The canvas takes ownership of t and goes away on return, so callers must not touch t
        // afterwards.
        ProbeCanvas pc(w, h);
        pc.add(t);
        pc.draw();
        return pc.inkBounds(100);
    }

    const std::string& font_;
};

TEST_F(Texts, OnePointIs96Over72PixelsOfInk) {
    const PixelBounds b = ink(text("H", 72));
    // 72 points make the em 96 pixels, so H should be 1493 / 2048 * 96, about 70 pixels high.
    EXPECT_NEAR(b.height(), kCapHeight * 96, 2);
}

TEST_F(Texts, InkHeightDoublesWhenTheScaleDoubles) {
    const PixelBounds one = ink(text("H", 30));
    Text* scaled = text("H", 30);
    scaled->transform({2, 0, 0, 0, 2, 0, 0, 0, 1});
    const PixelBounds two = ink(scaled);
    EXPECT_NEAR(two.height(), 2 * one.height(), 2);
    EXPECT_NEAR(two.width(), 2 * one.width(), 2);
    // Doubling the transform and doubling the point size are two routes to the same H, about 58
    // pixels high, so they must agree with each other too.
    const PixelBounds bigger = ink(text("H", 60));
    EXPECT_NEAR(bigger.height(), two.height(), 1);
}

TEST_F(Texts, AlignmentPlacesTheLineWithinTheBox) {
    struct Case {
        float align;
        float expectedCentre;  // of the ink, in a box 300 wide
    } cases[] = {{0, 0}, {0.5f, 150}, {1, 300}};
    PixelBounds single = ink(text("Hi", 15));
    // Alignment moves the ink without changing its width, so one unaligned draw gives the half
    // width for every case.
    const float half = single.width() / 2.0f;
    for (const Case& c : cases) {
        Text* t = text("Hi", 15);
        t->layout(300, 100);
        t->align(c.align, 0.5f);
        const PixelBounds b = ink(t);
        // x1 is the last inked pixel, hence the + 1 to get the outer edge before halving.
        const float centre = (b.x0 + b.x1 + 1) / 2.0f;
        // The ink's centre lies half the ink's width inside the aligned edge (within the bearing).
        const float expected = c.expectedCentre + (c.align == 0 ? half : c.align == 1 ? -half : 0);
        EXPECT_NEAR(centre, expected, 3) << "align " << c.align;
        EXPECT_NEAR((b.y0 + b.y1 + 1) / 2.0f, 50, 6) << "vertically centred, align " << c.align;
    }
}

TEST_F(Texts, WordWrapBreaksAtBlanksWithinTheBoxWidth) {
    Text* unwrapped = text("alpha beta gamma", 15);
    // The height of 0 leaves the vertical axis unboxed. A box width alone does not wrap; that
    // takes wrap(TextWrap::Word) below.
    unwrapped->layout(80, 0);
    const PixelBounds one = ink(unwrapped);
    EXPECT_GT(one.x1, 80) << "without wrapping the line runs past the box";

    Text* wrapped = text("alpha beta gamma", 15);
    wrapped->layout(80, 0);
    wrapped->wrap(TextWrap::Word);
    const PixelBounds three = ink(wrapped);
    EXPECT_LE(three.x1, 80);
    // Three lines of ink span two full advances plus part of a third line: more than 46.6 and less
    // than 69.8 pixels.
    const float lineAdvance = 15 * 96 / 72.0f * kLineHeight;
    EXPECT_GT(three.height(), 2 * lineAdvance) << "three lines";
    EXPECT_LT(three.height(), 3 * lineAdvance);
}

// The tops of the two lines of "H\nH".
std::pair<int, int> lineTops(Text* t) {
    // The scan below tests one pixel row at a time and needs a blank row between the lines. Both
    // loops stop at 300, the canvas height, so without a second line the result is 300.
    ProbeCanvas pc(200, 300);
    pc.add(t);
    pc.draw();
    const PixelBounds first = pc.inkBounds(100);
    // Skip the first H, then find where the second begins.
    int y = first.y0;
    while (y < 300 && !pc.inkBounds(100, 0, y, 200, y + 1).empty()) ++y;
    while (y < 300 && pc.inkBounds(100, 0, y, 200, y + 1).empty()) ++y;
    return {first.y0, y};
}

TEST_F(Texts, LineSpacingScalesTheFontsLineHeight) {
    const float lineHeight = 30 * 96 / 72.0f * kLineHeight;
    const auto [a0, a1] = lineTops(text("H\nH", 30));
    // Both lines hold the same letter, so the distance between their tops equals the distance
    // between baselines: 40 * 1.164, about 46.6 pixels.
    EXPECT_NEAR(a1 - a0, lineHeight, 1.5);
    Text* spaced = text("H\nH", 30);
    spaced->spacing(1, 1.5f);
    const auto [b0, b1] = lineTops(spaced);
    EXPECT_NEAR(b1 - b0, 1.5f * lineHeight, 1.5);
}

TEST_F(Texts, WithoutABoxTheAlignmentAnchorsTheTextAtItsPosition) {
    const float px = 30 * 96 / 72.0f;
    // Bottom centre of the text's bounds on (200, 150): "H" sits above its descent.
    Text* t = text("H", 30);
    // A vertical alignment of 1 puts the bottom of the line, not the baseline, on the position.
    // The baseline is then 483 / 2048 * 40, about 9.4 pixels higher, near y = 140.6.
    t->align(0.5f, 1);
    t->translate(200, 150);
    const PixelBounds b = ink(t);
    EXPECT_NEAR((b.x0 + b.x1 + 1) / 2.0f, 200, 2);
    EXPECT_NEAR(b.y1 + 1, 150 - 483 / kUnitsPerEm * px, 1.5);

    // Top left: the text hangs below and right of its position.
    Text* topLeft = text("H", 30);
    topLeft->translate(200, 150);
    const PixelBounds c = ink(topLeft);
    EXPECT_GE(c.x0, 200);
    EXPECT_LT(c.x0, 206);
    // The ascent starts at y = 150, and H is 408 units shorter than the ascent, so its top is
    // about 8 pixels lower, near 158.
    EXPECT_NEAR(c.y0, 150 + (1901 - 1493) / kUnitsPerEm * px, 1.5);
}

TEST_F(Texts, KerningAndLetterSpacingMoveTheGlyphs) {
    auto face =
        detail::FontFace::load(reinterpret_cast<const uint8_t*>(font_.data()), font_.size(), false);
    // Stops the test before the null face would be dereferenced below.
    ASSERT_NE(face, nullptr);
    detail::TextStyle style;
    style.points = 72;  // 96 px: one font unit is 96 / 2048 px
    style.utf8 = "AV";
    const detail::TextLayout kerned = detail::layoutText(*face, style);
    ASSERT_EQ(kerned.glyphs.size(), 2u);
    const float advanceA = face->glyph(face->glyphIndex(U'A')).advance * 96 / kUnitsPerEm;
    EXPECT_LT(kerned.glyphs[1].x, advanceA - 1) << "the kern pair pulls V under A";

    style.utf8 = "HH";
    style.letterSpacing = 2;
    const detail::TextLayout spaced = detail::layoutText(*face, style);
    const float advanceH = face->glyph(face->glyphIndex(U'H')).advance * 96 / kUnitsPerEm;
    // Letter spacing is a factor on the advance, not an added distance, so 2 puts the second pen
    // position at twice the advance of H.
    EXPECT_NEAR(spaced.glyphs[1].x, 2 * advanceH, 0.01);
}

TEST_F(Texts, TextIsAPathLikeAnyOther) {
    ProbeCanvas pc(200, 100);
    Scene* scene = Scene::gen();
    Text* t = text("H", 60);
    scene->add(t);
    scene->add(SceneEffect::Fill, 255, 0, 0, 255);
    Shape* clipper = Shape::gen();
    clipper->appendRect(0, 0, 200, 40);
    scene->clip(clipper);
    pc.add(scene);
    pc.draw();
    const PixelBounds b = pc.inkBounds(100);
    ASSERT_FALSE(b.empty());
    // At 80 pixels per em H spans about y = 16 to 74, so the clip at 40 cuts through it and row 39
    // is the last with ink. Row 35, sampled next, lies inside the left stem.
    EXPECT_EQ(b.y1, 39) << "clipped";
    EXPECT_TRUE(near(pc.at(b.x0 + 2, 35), {255, 0, 0, 255})) << "filled red by the effect";
}

TEST_F(Texts, FontsAndTextsRefuseWhatTheyCannotUse) {
    Text* t = Text::gen();
    EXPECT_EQ(t->font("no such font"), Result::InsufficientCondition);
    const std::string notAFont(1000, 'x');
    EXPECT_NE(Text::load("bad", notAFont.data(), notAFont.size(), "ttf", true), Result::Success);
    // These are valid font bytes, so the refusal comes from the type name alone.
    EXPECT_EQ(Text::load("woff", font_.data(), font_.size(), "woff", true), Result::NonSupport);
    EXPECT_EQ(Text::load("empty", font_.data(), 0, "ttf", true), Result::InvalidArguments);
    EXPECT_EQ(t->size(-1), Result::InvalidArguments);
    // No canvas or scene ever owned t, so the test must free it.
    Paint::rel(t);

    // Broken UTF-8 still draws (replacement glyphs), and never reads past the string.
    const PixelBounds b = ink(text("A\xff\xe2\x82 B\xc0", 20));
    // 0xff cannot start a sequence, e2 82 lacks its third byte, and c0 stands at the very end
    // where another byte would have to follow. The blank before B also ends the \x82 escape, which
    // would otherwise swallow B as a hex digit.
    EXPECT_FALSE(b.empty());
}

}  // namespace
}  // namespace tvg
