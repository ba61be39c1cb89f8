// The plug-in's GUI extension: builds the GUI from the project the engine
// plays, sizes and scales the editor, and creates, attaches, sizes and shows
// the native child view. Main thread only.
#include <cmath>
#include <cstring>
#include <optional>

#include "plugin/object/plugin.h"
#include "plugin/product/log.h"

namespace orvane::plugin {

namespace {

// Editor pixels for a design length at a scale; 0 when the result is not a
// size the renderer can draw (not finite, below one pixel or too large).
std::uint32_t editorPixels(double design, double scale) {
    const double pixels = std::round(design * scale);
    if (!std::isfinite(pixels) || pixels < 1 || pixels > gui::Gui::kMaxRenderSide) return 0;
    return static_cast<std::uint32_t>(pixels);
}

}  // namespace

// Shows the live link's messages in the open editor and rebuilds it for a
// reloaded project. While a menu or dialog of the editor is open (its modal
// loop serves the tick, and the GUI is inside the click that opened it) the
// changes wait, the latest of each kind, until it has closed.
class Plugin::EditorLinkDisplay : public LinkDisplay {
public:
    explicit EditorLinkDisplay(Plugin& plugin) : plugin_(plugin) {}
    void setOverlayMessage(const std::string& text) override {
        if (plugin_.modalOpen_ > 0) {
            overlay_ = text;
            return;
        }
        plugin_.gui_->setOverlayMessage(text);
        invalidate();
    }
    void setBadge(const std::string& text) override {
        if (plugin_.modalOpen_ > 0) {
            badge_ = text;
            return;
        }
        plugin_.gui_->setBadge(text);
        invalidate();
    }
    void projectReloaded(const Project& project) override {
        if (plugin_.modalOpen_ > 0) {
            project_ = project;
            overlay_.reset();  // the reload shows its own overlay
            return;
        }
        plugin_.loadGui(project);
        plugin_.fitView();
    }
    // Shows what waited for a menu or dialog to close, in the order it came.
    void showWaiting() {
        if (auto project = std::move(project_)) {
            project_.reset();
            projectReloaded(*project);
        }
        if (auto text = std::move(overlay_)) {
            overlay_.reset();
            setOverlayMessage(*text);
        }
        if (auto text = std::move(badge_)) {
            badge_.reset();
            setBadge(*text);
        }
    }

private:
    void invalidate() {
        if (plugin_.view_) plugin_.view_->invalidate();
    }
    Plugin& plugin_;
    std::optional<Project> project_;
    std::optional<std::string> overlay_;
    std::optional<std::string> badge_;
};

void Plugin::fitView() {
    if (!view_) return;
    std::uint32_t width = 0, height = 0;
    if (guiGetSize(width, height))
        view_->setSize(static_cast<int>(width), static_cast<int>(height));
    view_->invalidate();
}

void Plugin::showWaitingEditorChanges() {
    if (editorLink_ && modalOpen_ == 0)
        static_cast<EditorLinkDisplay*>(editorLink_.get())->showWaiting();
}

bool Plugin::guiApiSupported(const char* api, bool floating) const {
    return !floating && api && std::strcmp(api, kWindowApi) == 0;
}

bool Plugin::guiCreate(const char* api, bool floating) {
    if (!guiApiSupported(api, floating)) return false;
    // A view refers to the GUI it was made for: it goes before a new GUI.
    view_.reset();
    if (timerMissingUnsaid_) {
        logLine("no main-thread timer: the host offers neither timers nor file descriptors");
        timerMissingUnsaid_ = false;
    }
    gui_ = std::make_unique<gui::Gui>(*this);
    loadGui(engine_.project() ? *engine_.project() : product_.project);
    gui_->setBadge(live_.linkBadge());
    if (!live_.linkMessage().empty()) gui_->setOverlayMessage(live_.linkMessage());
    editorLink_ = std::make_unique<EditorLinkDisplay>(*this);
    live_.setLinkDisplay(editorLink_.get());
    scale_ = 1.0;
    return true;
}

void Plugin::loadGui(const Project& project) {
    try {
        gui_->load(project);
        gui_->setOverlayMessage("");
    } catch (const std::exception& e) {
        logLine(std::string("interface error: ") + e.what());
        Project generated = project;
        generated.gui = nullptr;
        try {
            gui_->load(generated);
        } catch (const std::exception&) {
        }
        gui_->setOverlayMessage(std::string("Interface error — ") + e.what());
    }
}

void Plugin::guiDestroy() {
    live_.setLinkDisplay(nullptr);
    editorLink_.reset();
    view_.reset();
    gui_.reset();
}

bool Plugin::guiSetScale(double scale) {
    if (!gui_ || !(scale > 0) || !editorPixels(gui_->designWidth(), scale) ||
        !editorPixels(gui_->designHeight(), scale))
        return false;
    scale_ = scale;
    return true;
}

bool Plugin::guiGetSize(std::uint32_t& width, std::uint32_t& height) const {
    if (!gui_) return false;
    width = editorPixels(gui_->designWidth(), scale_);
    height = editorPixels(gui_->designHeight(), scale_);
    return width > 0 && height > 0;
}

bool Plugin::guiCanResize() const { return gui_ && gui_->resizable(); }

bool Plugin::guiResizeHints(ClapGuiResizeHints& hints) const {
    if (!gui_) return false;
    hints.canResizeHorizontally = gui_->resizable();
    hints.canResizeVertically = gui_->resizable();
    hints.preserveAspectRatio = true;
    hints.aspectRatioWidth = static_cast<std::uint32_t>(gui_->designWidth());
    hints.aspectRatioHeight = static_cast<std::uint32_t>(gui_->designHeight());
    return true;
}

bool Plugin::guiAdjustSize(std::uint32_t& width, std::uint32_t& height) const {
    if (!gui_) return false;
    const double dw = gui_->designWidth(), dh = gui_->designHeight();
    double s = std::fmin(width / dw, height / dh);
    if (s < gui_->minScale())
        s = gui_->minScale();
    else if (s > gui_->maxScale())
        s = gui_->maxScale();
    // The layout's limits may allow more than the renderer can draw.
    s = std::fmin(s, gui::Gui::kMaxRenderSide / std::fmax(dw, dh));
    width = editorPixels(dw, s);
    height = editorPixels(dh, s);
    return width > 0 && height > 0;
}

bool Plugin::guiSetSize(std::uint32_t width, std::uint32_t height) {
    if (!gui_ || width < 1 || width > gui::Gui::kMaxRenderSide || height < 1 ||
        height > gui::Gui::kMaxRenderSide)
        return false;
    const double scale = width / static_cast<double>(gui_->designWidth());
    if (!editorPixels(gui_->designHeight(), scale)) return false;
    scale_ = scale;
    if (view_) view_->setSize(static_cast<int>(width), static_cast<int>(height));
    return true;
}

bool Plugin::guiSetParent(const ClapWindow& window) {
    if (!gui_ || !window.api || std::strcmp(window.api, kWindowApi) != 0) return false;
    view_.reset();
    gui::PlatformView::FdHooks hooks;
    if (hostFd_ && hostFd_->registerFd && hostFd_->unregisterFd) {
        const ClapHost* host = host_;
        const ClapHostPosixFdSupport* fds = hostFd_;
        hooks.add = [host, fds](int fd) { return fds->registerFd(host, fd, kClapPosixFdRead); };
        hooks.remove = [host, fds](int fd) { fds->unregisterFd(host, fd); };
    }
    view_ = gui::PlatformView::create(*gui_, std::move(hooks));
    if (!view_) return false;
    view_->setModalTick([this] { onTimer(); });
    std::uint32_t width = 0, height = 0;
    if (guiGetSize(width, height))
        view_->setSize(static_cast<int>(width), static_cast<int>(height));
#ifdef _WIN32
    return view_->attach(window.win32);
#else
    // The X11 parent is a window id carried in the pointer-sized slot.
    return view_->attach(reinterpret_cast<void*>(static_cast<std::uintptr_t>(window.x11)));
#endif
}

bool Plugin::guiShow(bool visible) {
    if (view_) view_->setVisible(visible);
    return true;
}

}  // namespace orvane::plugin
