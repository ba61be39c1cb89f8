// The two pieces of status that the host shows over any layout: the overlay message (a red
// panel across the top) and the badge (a red pill in the bottom-right corner). Both live in
// scenes of their own on the canvas, above the layer tree, and survive loads.
#include <algorithm>
#include <cmath>

#include "gui/gui_impl.h"

namespace orvane::gui {

namespace {

tvg::Shape* filledRect(float x, float y, float w, float h, float radius, uint8_t r, uint8_t g,
                       uint8_t b, uint8_t a) {
    auto* shape = tvg::Shape::gen();
    shape->appendRect(x, y, w, h, radius, radius);
    shape->fill(r, g, b, a);
    return shape;
}

tvg::Text* whiteText(const std::string& text, float size, float x, float y, float w, float h) {
    auto* paint = tvg::Text::gen();
    paint->font(kDefaultFont);
    paint->size(size);
    paint->fill(255, 255, 255);
    paint->layout(w, h);
    paint->translate(x, y);
    paint->text(text.c_str());
    return paint;
}

}  // namespace

void Gui::Impl::setOverlay(const std::string& text) {
    if (text == overlayText) return;
    overlayText = text;
    if (overlay) {
        canvas->remove(overlay);
        overlay = nullptr;
    }
    if (!text.empty()) {
        // The panel holds the lines as they are laid out, wrapped at its width: 16 units a line
        // feed and 18 more, or the height of the laid-out lines and 5 above and below them.
        const float lines = 1.0f + static_cast<float>(std::count(text.begin(), text.end(), '\n'));
        const float width = std::max(designWidth - 24, 0.0f);
        tvg::Text* message = whiteText(text, 13, 12, 0, width, 0);
        message->wrap(tvg::TextWrap::Word);
        message->align(0, 0);
        float inkHeight = 0;
        message->bounds(nullptr, nullptr, nullptr, &inkHeight);
        const float height = std::max(16 * lines + 18, std::ceil(inkHeight) + 10);
        message->layout(width, height);
        message->align(0, 0.5f);
        auto* scene = tvg::Scene::gen();
        scene->add(filledRect(0, 0, designWidth, height, 0, 170, 32, 40, 235));
        scene->add(message);
        canvas->add(scene);
        overlay = scene;
    }
    dirty = true;
}

void Gui::Impl::buildBadge() {
    if (badge) {
        canvas->remove(badge);
        badge = nullptr;
    }
    if (!badgeText.empty()) {
        const float width = 7 * static_cast<float>(badgeText.size()) + 18;
        const float x = designWidth - width - 8, y = designHeight - 26;
        auto* scene = tvg::Scene::gen();
        scene->add(filledRect(x, y, width, 18, 9, 220, 52, 60, 220));
        tvg::Text* label = whiteText(badgeText, 10, x, y, width, 18);
        label->align(0.5f, 0.5f);
        scene->add(label);
        canvas->add(scene);
        badge = scene;
    }
    dirty = true;
}

}  // namespace orvane::gui
