// The facade: every public operation takes the process-wide lock (except the plain getters)
// and forwards to Gui::Impl. Also construction, tick and render.
#include <mutex>
#include <new>
#include <stdexcept>

#include "gui/gui_impl.h"

namespace orvane::gui {

namespace {
using Lock = std::lock_guard<std::recursive_mutex>;
}  // namespace

// Turns a tree of layers into pixels in two steps: tick() updates the layers and reports the dirty
// flag, and render() draws only while that flag is set, then clears it. A caller ticks before it
// renders, since render() itself updates no layer. The canvas draws into the pixels buffer;
// lastWidth and lastHeight record its size, and zeroing them makes the next render set the target
// again. Loading, ticking, rendering and mouse input share one lock, so the tree does not change
// under a running draw.
Gui::Impl::Impl(GuiHost& h) : host(h) {
    canvas.reset(tvg::SwCanvas::gen(tvg::EngineOption::Default));
    if (!canvas) throw std::runtime_error("the vector graphics canvas cannot be created");
}

// The tree goes first because dropTree() removes its paint from the canvas, which must still exist
// then.
Gui::Impl::~Impl() {
    dropTree();
    maskLayers.clear();
    pendingLayer.reset();
    canvas.reset();
    overlay = nullptr;
    badge = nullptr;
}

// mouseUp() must run while the pressed layer still exists, and the root paint leaves the canvas
// before the tree is destroyed. The pressed pointers are cleared so that none of them refers to a
// layer that is gone.
void Gui::Impl::dropTree() {
    mouseUp();  // a gesture open on the old tree ends with it
    if (rootPaint) canvas->remove(rootPaint);
    rootPaint = nullptr;
    root.reset();
    animations.clear();
    pressed = nullptr;
    pressedPreset = nullptr;
}

// Does not clear dirty, so repeated ticks answer true until a render succeeds.
bool Gui::Impl::tick(double seconds) {
    if (!root) return false;
    meterCache.clear();
    const Affine identity;
    for (auto& child : root->children) updateLayer(*child, identity, seconds);
    for (auto& mask : maskLayers) updateLayer(*mask, identity, seconds);
    return dirty;
}

const uint32_t* Gui::Impl::render(int width, int height) {
    // Reset before the size checks, so changedAreas() reports nothing after a refused or failed
    // render.
    drewLastRender = false;
    if (width <= 0 || height <= 0 || width > kMaxRenderSide || height > kMaxRenderSide)
        return nullptr;
    if (width != lastWidth || height != lastHeight) {
        try {
            pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0u);
        } catch (const std::bad_alloc&) {
            // The frame does not fit in memory: no frame, and the next render tries again.
            pixels = {};
            // Zero matches no accepted size, so the next call takes this branch again.
            lastWidth = lastHeight = 0;
            return nullptr;
        }
        if (canvas->target(pixels.data(), static_cast<uint32_t>(width),
                           static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                           colorSpace) != tvg::Result::Success) {
            lastWidth = lastHeight = 0;
            return nullptr;
        }
        lastWidth = width;
        lastHeight = height;
        // The new buffer holds only zeros, and without this an idle layout would be returned
        // blank.
        dirty = true;
    }
    const float sx = static_cast<float>(width) / designWidth;
    const float sy = static_cast<float>(height) / designHeight;
    const tvg::Matrix scaling{sx, 0, 0, 0, sy, 0, 0, 0, 1};
    for (tvg::Paint* p :
         {rootPaint, static_cast<tvg::Paint*>(overlay), static_cast<tvg::Paint*>(badge)})
        if (p) p->transform(scaling);
    if (dirty) {
        // "Unsupported" from draw is a layer built without a full rasteriser (ORVANE_VG_CAIRO
        // off): it only lays down the background, which views must not show as a live editor.
        if (canvas->update() != tvg::Result::Success) return nullptr;
        const tvg::Result drawn = canvas->draw(true);
        undrawable = drawn == tvg::Result::NonSupport;
        // A failure returns with dirty still set, so the next render draws again. NonSupport
        // passes and clears the flag like a success; undrawable keeps the difference.
        if ((drawn != tvg::Result::Success && drawn != tvg::Result::NonSupport) ||
            canvas->sync() != tvg::Result::Success)
            return nullptr;
        dirty = false;
        drewLastRender = true;
    }
    // A render at another size may move the buffer, so callers must not keep this pointer across
    // one.
    return pixels.data();
}

Gui::Gui(GuiHost& host) {
    Lock lock(vgLock());
    impl_ = std::make_unique<Impl>(host);
}

// Reset inside the body: left to the member's own destructor, Impl would be destroyed after the
// lock is released.
Gui::~Gui() {
    Lock lock(vgLock());
    impl_.reset();
}

void Gui::load(const Project& project) {
    Lock lock(vgLock());
    try {
        impl_->load(project);
    } catch (const std::bad_alloc&) {
        // Before the load changed anything (the document could not be copied).
        fail("$.gui", "the layout needs more memory than is available");
    }
}

void Gui::allowFontFolder(const std::string& folder) {
    Lock lock(vgLock());
    impl_->fontFolder = folder;
}

void Gui::setOverlayMessage(const std::string& text) {
    Lock lock(vgLock());
    impl_->setOverlay(text);
}

void Gui::setBadge(const std::string& text) {
    Lock lock(vgLock());
    if (text == impl_->badgeText) return;
    impl_->badgeText = text;
    impl_->buildBadge();
}

std::string Gui::undrawableText() const {
    Lock lock(vgLock());
    if (!impl_->undrawable) return {};
    if (!impl_->overlayText.empty()) return impl_->overlayText;
    return "This editor cannot be drawn: the plug-in was built without its renderer";
}

float Gui::designWidth() const { return impl_->designWidth; }
float Gui::designHeight() const { return impl_->designHeight; }
bool Gui::resizable() const { return impl_->resizable; }
float Gui::minScale() const { return impl_->minScale; }
float Gui::maxScale() const { return impl_->maxScale; }
int Gui::stride() const { return impl_->lastWidth; }

// The canvas is asked only after a render that drew; otherwise areas of an earlier draw could be
// returned. The end corner is exclusive: x0 = 10 and x1 = 30 give a width of 20.
std::vector<Gui::PixelBox> Gui::changedAreas() const {
    Lock lock(vgLock());
    std::vector<PixelBox> boxes;
    if (!impl_->drewLastRender) return boxes;
    for (const tvg::PixelArea& a : impl_->canvas->drawnAreas())
        boxes.push_back({a.x0, a.y0, a.x1 - a.x0, a.y1 - a.y0});
    return boxes;
}

bool Gui::tick(double seconds) {
    Lock lock(vgLock());
    return impl_->tick(seconds);
}

const uint32_t* Gui::render(int width, int height) {
    Lock lock(vgLock());
    return impl_->render(width, height);
}

void Gui::mouseDown(float x, float y, Modifiers mods, int clicks) {
    Lock lock(vgLock());
    impl_->mouseDown(x, y, mods, clicks);
}

void Gui::mouseDrag(float x, float y, Modifiers mods) {
    Lock lock(vgLock());
    impl_->mouseDrag(x, y, mods);
}

void Gui::mouseUp(float, float, Modifiers) {
    Lock lock(vgLock());
    impl_->mouseUp();
}

void Gui::mouseMove(float, float) {
    // Nothing that is drawn, edited or returned depends on a move without a button held; the
    // views ask cursorAt for the cursor.
    Lock lock(vgLock());
}

void Gui::mouseWheel(float x, float y, float delta, Modifiers mods) {
    Lock lock(vgLock());
    impl_->mouseWheel(x, y, delta, mods);
}

int Gui::cursorAt(float x, float y) {
    Lock lock(vgLock());
    return impl_->cursorAt(x, y);
}

void Gui::setRgbaOutput(bool rgba) {
    Lock lock(vgLock());
    impl_->colorSpace = rgba ? tvg::ColorSpace::ABGR8888S : tvg::ColorSpace::ARGB8888;
    // Forces the next render to set the target again, which is where colorSpace reaches the
    // canvas.
    impl_->lastWidth = 0;
    impl_->lastHeight = 0;
}

std::vector<Gui::LayerBox> Gui::layerBoxes() {
    Lock lock(vgLock());
    return impl_->layerBoxes();
}

bool Gui::moveLayer(const std::string& path, float x, float y) {
    Lock lock(vgLock());
    return impl_->moveLayer(path, x, y);
}

}  // namespace orvane::gui
