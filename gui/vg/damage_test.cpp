// A clearing draw after a change redraws only where the scene changed: the pixels must be the
// ones a whole redraw gives, and the rest of the target is not touched.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/vg/testing/probe_canvas.h"
#include "gui/vg/vector_graphics.h"

namespace tvg {
namespace {

using testing::EngineTest;
using testing::rect;

constexpr uint32_t kW = 200, kH = 150;
// A corner that no paint of the scene reaches, and a word no drawing leaves there.
constexpr size_t kUntouched = size_t{kW} * kH - 1;
constexpr uint32_t kMarker = 0x12345678;

// A small panel: a moving box, a card with a drop shadow, a text, a masked and a clipped
// paint, and a group that can be hidden or lose a child.
struct Panel {
    Scene* root = Scene::gen();
    Shape* box = rect(10, 10, 20, 20, 200, 40, 40);
    Shape* cardFace = rect(60, 10, 40, 30, 60, 60, 200);
    Shape* cardDot = rect(70, 20, 6, 6, 250, 250, 250);
    Text* label = Text::gen();
    Shape* maskShape = rect(0, 0, 10, 30, 0, 0, 0);
    Shape* clipShape = Shape::gen();
    Scene* group = Scene::gen();
    Shape* groupChild = rect(150, 20, 20, 20, 40, 200, 40);

    explicit Panel(const std::string& fontName) {
        root->add(rect(0, 0, kW - 1, kH - 1, 30, 30, 36));
        root->add(box);
        Scene* card = Scene::gen();
        card->add(cardFace);
        card->add(cardDot);
        card->add(SceneEffect::DropShadow, 0, 0, 0, 160, 135.0, 4.0, 3.0, 75);
        root->add(card);
        label->font(fontName.c_str());
        label->size(10);
        label->fill(255, 255, 255);
        label->text("value 1");
        label->translate(10, 60);
        root->add(label);
        Scene* masked = Scene::gen();
        masked->add(rect(10, 90, 40, 30, 250, 200, 0));
        maskShape->translate(10, 90);
        masked->mask(maskShape, MaskMethod::Alpha);
        root->add(masked);
        Shape* clipped = rect(70, 90, 40, 30, 0, 200, 220);
        clipShape->appendRect(70, 90, 20, 30);
        clipped->clip(clipShape);
        root->add(clipped);
        group->add(groupChild);
        group->add(rect(150, 60, 20, 20, 200, 200, 40));
        root->add(group);
    }
};

class Redraw : public EngineTest {
protected:
    void SetUp() override {
        const std::string font = testing::readFile(testing::kDejaVuSans);
        ASSERT_FALSE(font.empty());
        ASSERT_EQ(Text::load("damage-sans", font.data(), font.size(), "ttf", true),
                  Result::Success);
    }
};

TEST_F(Redraw, WhatChangedIsRedrawnAsAWholeRedrawWouldDrawItAndNothingElse) {
    struct Case {
        const char* change;
        std::function<void(Panel&)> apply;
    } cases[] = {
        {"a box moves", [](Panel& p) { p.box->translate(14, 30); }},
        {"a fill colour changes", [](Panel& p) { p.box->fill(40, 40, 200); }},
        {"a text changes", [](Panel& p) { p.label->text("value 1234"); }},
        {"a child of a shadowed scene changes", [](Panel& p) { p.cardDot->fill(250, 0, 0); }},
        {"a child of a shadowed scene moves", [](Panel& p) { p.cardDot->translate(20, 8); }},
        {"a mask moves", [](Panel& p) { p.maskShape->translate(30, 90); }},
        {"a clip changes",
         [](Panel& p) {
             p.clipShape->reset();
             p.clipShape->appendRect(80, 95, 25, 20);
         }},
        {"a group is hidden", [](Panel& p) { p.group->visible(false); }},
        {"a group fades", [](Panel& p) { p.group->opacity(100); }},
        {"a child is removed", [](Panel& p) { p.group->remove(p.groupChild); }},
        {"a paint is added", [](Panel& p) { p.group->add(rect(120, 30, 15, 15, 255, 0, 255)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        std::vector<uint32_t> partial(size_t{kW} * kH), whole(size_t{kW} * kH);
        std::unique_ptr<SwCanvas> canvas(SwCanvas::gen());
        ASSERT_EQ(canvas->target(partial.data(), kW, kW, kH, ColorSpace::ARGB8888),
                  Result::Success);
        Panel panel("damage-sans");
        ASSERT_EQ(canvas->add(panel.root), Result::Success);
        ASSERT_EQ(canvas->draw(true), Result::Success);
        partial[kUntouched] = kMarker;

        c.apply(panel);
        ASSERT_EQ(canvas->draw(true), Result::Success);
        EXPECT_EQ(partial[kUntouched], kMarker) << "the whole target was drawn again";
        partial[kUntouched] = 0;

        // A new target is drawn whole.
        ASSERT_EQ(canvas->target(whole.data(), kW, kW, kH, ColorSpace::ARGB8888), Result::Success);
        ASSERT_EQ(canvas->draw(true), Result::Success);
        int differing = 0;
        for (size_t i = 0; i < whole.size(); ++i) {
            for (int shift = 0; shift < 32; shift += 8) {
                const int a = static_cast<int>((partial[i] >> shift) & 0xff);
                const int b = static_cast<int>((whole[i] >> shift) & 0xff);
                if (std::abs(a - b) > 1) {
                    ++differing;
                    break;
                }
            }
        }
        EXPECT_EQ(differing, 0);
    }
}

TEST_F(Redraw, NothingChangedDrawsNothingAndADrawOverTheOldPixelsIsFollowedByAWholeOne) {
    std::vector<uint32_t> pixels(size_t{kW} * kH);
    std::unique_ptr<SwCanvas> canvas(SwCanvas::gen());
    ASSERT_EQ(canvas->target(pixels.data(), kW, kW, kH, ColorSpace::ARGB8888), Result::Success);
    Panel panel("damage-sans");
    ASSERT_EQ(canvas->add(panel.root), Result::Success);
    ASSERT_EQ(canvas->draw(true), Result::Success);
    const uint32_t boxPixel = pixels[20 * kW + 20];

    // Same transform, same opacity, same visibility: no change.
    panel.box->translate(0, 0);
    panel.group->opacity(255);
    pixels[20 * kW + 20] = kMarker;
    ASSERT_EQ(canvas->draw(true), Result::Success);
    EXPECT_EQ(pixels[20 * kW + 20], kMarker);

    // A draw without clearing blends over what is there; the next clearing draw covers all.
    ASSERT_EQ(canvas->draw(false), Result::Success);
    pixels[kUntouched] = kMarker;
    ASSERT_EQ(canvas->draw(true), Result::Success);
    EXPECT_EQ(pixels[kUntouched], 0u);
    EXPECT_EQ(pixels[20 * kW + 20], boxPixel);
}

}  // namespace
}  // namespace tvg
