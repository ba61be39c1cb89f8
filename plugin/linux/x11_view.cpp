// The X11 editor view (x11_view.h).
#include "plugin/linux/x11_view.h"

#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "plugin/linux/x11_modal.h"

namespace orvane::gui {

namespace {

// Turns the X errors of a few requests into a flag instead of the default
// handler's exit: a host may hand over a window that is already gone. The
// handler is process-wide, so it is installed only for the requests in scope.
class ErrorTrap {
public:
    // All traps share one flag and creating one clears it, so a trap must not be opened inside
    // another whose result is still to be read.
    explicit ErrorTrap(Display* display) : display_(display) {
        failed() = false;
        previous_ = XSetErrorHandler(&record);
    }
    ~ErrorTrap() {
        // X errors arrive later than the requests that cause them. The sync collects them while
        // record is still installed; otherwise they would reach the restored handler.
        XSync(display_, False);
        XSetErrorHandler(previous_);
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;
    bool ok() {
        // The round trip makes sure that the server has answered all requests so far, so the flag
        // is final for them.
        XSync(display_, False);
        return !failed();
    }

private:
    static bool& failed() {
        static bool flag = false;  // main thread only, like every X call of the view
        return flag;
    }
    static int record(Display*, XErrorEvent*) {
        failed() = true;
        return 0;
    }
    Display* display_;
    int (*previous_)(Display*, XErrorEvent*) = nullptr;
};

// CPU time of the calling thread, not elapsed time, so waiting is not counted. The timer callback
// takes the difference of two readings.
double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

Modifiers modifiersOf(unsigned state) {
    Modifiers mods;
    mods.shift = (state & ShiftMask) != 0;
    mods.alt = (state & Mod1Mask) != 0;
    // Control plays the part of the GUI's command key here.
    mods.command = (state & ControlMask) != 0;
    return mods;
}

constexpr Time kDoubleClickMs = 400;
constexpr int kDoubleClickSlop = 4;

}  // namespace

std::unique_ptr<PlatformView> PlatformView::create(Gui& gui, FdHooks hooks) {
    return std::make_unique<X11View>(gui, std::move(hooks));
}

// If no display can be opened, the view exists without a window: the timer is not started and
// later calls check display_ before they use it.
X11View::X11View(Gui& gui, FdHooks hooks) : gui_(gui), hooks_(std::move(hooks)) {
    display_ = XOpenDisplay(nullptr);
    // X does not accept windows of zero width or height, so sizes are kept at 1 or more here and
    // wherever they change.
    width_ = std::max(1, static_cast<int>(std::lround(gui_.designWidth())));
    height_ = std::max(1, static_cast<int>(std::lround(gui_.designHeight())));
    lastFrame_ = std::chrono::steady_clock::now();
    if (!display_) return;
    // Remembers whether the host really watches the connection, so that the destructor unregisters
    // only what was registered.
    if (hooks_.add) displayWatched_ = hooks_.add(ConnectionNumber(display_));
    timer_.setFdWatch({hooks_.add, hooks_.remove});
    timer_.start(kFrameMs, [this] {
        const double start = threadCpuSeconds();
        step();
        timerCpu_ += threadCpuSeconds() - start;
        ++timerSteps_;
    });
}

// The timer stops first because its callback uses this object. An open gesture is ended next, so
// the GUI gets its mouseUp. The descriptor is unregistered before XCloseDisplay, while the
// connection can still name it and its number cannot have been reused.
X11View::~X11View() {
    timer_.stop();
    endGesture();
    if (!display_) return;
    destroyWindow();
    for (Cursor& cursor : cursors_)
        if (cursor) XFreeCursor(display_, cursor);
    if (displayWatched_ && hooks_.remove) hooks_.remove(ConnectionNumber(display_));
    XCloseDisplay(display_);
}

int X11View::connectionFd() const { return display_ ? ConnectionNumber(display_) : -1; }

// The pointer carries the number of the host's X window and is never dereferenced. A view that is
// already attached drops its old window first, before the trap is set, because destroyWindow uses
// a trap of its own.
bool X11View::attach(void* parent) {
    const auto parentWindow = static_cast<Window>(reinterpret_cast<std::uintptr_t>(parent));
    if (!display_ || parentWindow == 0) return false;
    destroyWindow();
    const int screen = DefaultScreen(display_);
    XSetWindowAttributes a{};
    a.background_pixel = BlackPixel(display_, screen);
    // Border and colormap are given explicitly: a parent with another depth or visual would
    // otherwise make the creation fail with BadMatch.
    a.border_pixel = BlackPixel(display_, screen);
    a.colormap = DefaultColormap(display_, screen);
    a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                   EnterWindowMask | LeaveWindowMask | StructureNotifyMask;
    ErrorTrap trap(display_);
    window_ = XCreateWindow(display_, parentWindow, 0, 0, static_cast<unsigned>(width_),
                            static_cast<unsigned>(height_), 0, DefaultDepth(display_, screen),
                            InputOutput, DefaultVisual(display_, screen),
                            CWBackPixel | CWBorderPixel | CWColormap | CWEventMask, &a);
    // Xlib hands out the window id before the server has seen the request, so window_ is non-zero
    // even on failure. It must go back to 0, as the other methods take a non-zero id for a live
    // window with a graphics context.
    if (!trap.ok()) {
        window_ = 0;  // the parent does not exist: nothing was made
        return false;
    }
    gc_ = XCreateGC(display_, window_, 0, nullptr);
    if (visible_) XMapWindow(display_, window_);
    lastWidth_ = lastHeight_ = 0;
    frame(true);
    return true;
}

void X11View::detach() {
    // Ends the gesture while the window still exists, since no release can arrive for it
    // afterwards.
    endGesture();
    destroyWindow();
}

// May be called at any time: without a window it does nothing. The graphics context and the window
// are made and dropped together.
void X11View::destroyWindow() {
    if (!display_ || !window_) return;
    ErrorTrap trap(display_);  // the host may have destroyed its window, and ours with it
    XFreeGC(display_, gc_);
    gc_ = nullptr;
    XDestroyWindow(display_, window_);
    window_ = 0;
}

// Draws at the new size at once. The ConfigureNotify that follows carries the same size and is
// then ignored by handle.
void X11View::setSize(int width, int height) {
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    if (display_ && window_)
        XResizeWindow(display_, window_, static_cast<unsigned>(width_),
                      static_cast<unsigned>(height_));
    frame(true);
}

// The wish is stored even without a window, and attach maps a new one accordingly. Hiding ends the
// gesture, because an unmapped window receives no release, and flushes because no drawing follows
// to do so.
void X11View::setVisible(bool visible) {
    visible_ = visible;
    if (!display_ || !window_) return;
    if (visible) {
        XMapWindow(display_, window_);
        frame(true);
    } else {
        endGesture();
        XUnmapWindow(display_, window_);
        XFlush(display_);
    }
}

void X11View::invalidate() { frame(true); }

// Offers the descriptor to the timer first and returns false for one that belongs to neither.
// During a modal session the display's descriptor is still claimed, but pumpEvents leaves its
// events to the modal loop.
bool X11View::serveFd(int fd) {
    if (timer_.serveFd(fd)) return true;
    if (!display_ || fd != ConnectionNumber(display_)) return false;
    pumpEvents();
    return true;
}

void X11View::onHostTimer() {
    // Inside a menu or dialog the modal loop reads the display.
    if (!timer_.running() && modalDepth_ == 0) step();
}

// One regular beat: handle waiting events, check that a held button is really still down, then let
// the GUI advance. Events come first so that a release already queued is not mistaken for a lost
// one.
void X11View::step() {
    pumpEvents();
    // The pointer grab of a press ends without a release when our window
    // becomes unviewable (the host hides or unmaps its window) or the button
    // comes up unseen: the gesture must not stay open.
    if (pressed_ && window_ && modalDepth_ == 0) {
        Window root = 0, child = 0;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        XWindowAttributes attributes{};
        const bool viewable = XGetWindowAttributes(display_, window_, &attributes) &&
                              attributes.map_state == IsViewable;
        // Asks the server for the button state right now, independent of queued events. These
        // round trips are made only while a press is open.
        XQueryPointer(display_, window_, &root, &child, &rx, &ry, &wx, &wy, &mask);
        if (!viewable || !(mask & Button1Mask)) {
            pumpEvents();  // a release that arrived meanwhile ends the gesture itself
            if (pressed_) endGesture();
        }
    }
    frame(false);
}

void X11View::pumpEvents() {
    // The modal loop reads the same connection, so reading here as well would take events away
    // from it.
    if (!display_ || modalDepth_ > 0) return;
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        handle(event);
        // Checked after every event, once its handler has returned, so mouseUp does not reach the
        // GUI in the middle of its own mouseDown.
        if (gestureLost_) endGesture();
    }
}

// Advances the GUI and draws when something changed, the size differs from the last drawing or
// force is set. The tick runs even without a window, so the GUI's time goes on while it is
// detached.
void X11View::frame(bool force) {
    const auto now = std::chrono::steady_clock::now();
    const double dt = std::chrono::duration<double>(now - lastFrame_).count();
    lastFrame_ = now;
    // Caps the step at 0.1 s: after a pause of two seconds animations go on from where they were
    // instead of jumping.
    const bool changed = gui_.tick(std::min(dt, 0.1));
    if (!display_ || !window_) return;
    if (!changed && !force && width_ == lastWidth_ && height_ == lastHeight_) return;
    lastWidth_ = width_;
    lastHeight_ = height_;
    const uint32_t* pixels = gui_.render(width_, height_);
    if (!pixels) return;
    ++framesDrawn_;
    const int screen = DefaultScreen(display_);
    // The GUI's pixels are 32-bit ARGB words in this machine's byte order, as
    // a 24/32-bit TrueColor image expects them.
    XImage* image = XCreateImage(display_, DefaultVisual(display_, screen),
                                 static_cast<unsigned>(DefaultDepth(display_, screen)), ZPixmap, 0,
                                 reinterpret_cast<char*>(const_cast<uint32_t*>(pixels)),
                                 static_cast<unsigned>(width_), static_cast<unsigned>(height_), 32,
                                 gui_.stride() * 4);
    if (!image) return;
    // The first byte of 1 is 1 on a little-endian machine. Xlib presets the server's byte order,
    // so the real one is stored, and XPutImage swaps bytes if the two differ.
    const uint32_t probe = 1;
    image->byte_order = *reinterpret_cast<const unsigned char*>(&probe) == 1 ? LSBFirst : MSBFirst;
    XPutImage(display_, window_, gc_, image, 0, 0, 0, 0, static_cast<unsigned>(width_),
              static_cast<unsigned>(height_));
    // XDestroyImage would free the buffer along with the image structure.
    image->data = nullptr;  // the GUI owns the pixels
    XDestroyImage(image);
    XFlush(display_);
}

// Scales window pixels to design units: with a design width of 800 shown at 1200 pixels, 600
// becomes 400. Nothing is clamped, so a drag outside the window gives values outside the design.
void X11View::toDesign(int px, int py, float& x, float& y) const {
    x = static_cast<float>(gui_.designWidth() * (px / static_cast<double>(std::max(width_, 1))));
    y = static_cast<float>(gui_.designHeight() * (py / static_cast<double>(std::max(height_, 1))));
}

void X11View::updateCursor(float x, float y) {
    const int shape = gui_.cursorAt(x, y);
    // Shapes other than 1 to 4 use slot 0, the arrow.
    const int slot = shape >= 1 && shape <= 4 ? shape : 0;
    if (slot == cursorShape_ || !window_) return;
    cursorShape_ = slot;
    static constexpr unsigned kShapes[] = {XC_left_ptr, XC_hand2, XC_sb_v_double_arrow,
                                           XC_sb_h_double_arrow, XC_crosshair};
    // Cursors are created on first use and kept until the destructor frees them.
    if (!cursors_[static_cast<size_t>(slot)])
        cursors_[static_cast<size_t>(slot)] = XCreateFontCursor(display_, kShapes[slot]);
    XDefineCursor(display_, window_, cursors_[static_cast<size_t>(slot)]);
}

// Gives the GUI the mouseUp that never came, at the last known position and without modifiers.
// pressed_ is cleared before the call, so anything that mouseUp sets off finds no open gesture and
// cannot end it twice.
void X11View::endGesture() {
    gestureLost_ = false;
    if (!pressed_) return;
    pressed_ = false;
    gui_.mouseUp(lastX_, lastY_, {});
}

void X11View::handle(XEvent& event) {
    // Also drops late events of popups that are already closed.
    if (event.xany.window != window_) return;
    switch (event.type) {
        case Expose:
            // A count above zero announces more Expose events, so only the last of a series draws.
            if (event.xexpose.count == 0) frame(true);
            break;
        case ConfigureNotify:
            if (event.xconfigure.width != width_ || event.xconfigure.height != height_) {
                width_ = std::max(1, event.xconfigure.width);
                height_ = std::max(1, event.xconfigure.height);
                frame(true);
            }
            break;
        case DestroyNotify:
            // Destroyed with the host's window: nothing of it is left to free.
            if (event.xdestroywindow.window == window_) {
                endGesture();
                // The graphics context belongs to the connection and outlives the window, so it
                // still has to be freed.
                XFreeGC(display_, gc_);
                gc_ = nullptr;
                window_ = 0;
            }
            break;
        case ButtonPress: {
            const XButtonEvent& b = event.xbutton;
            float x = 0, y = 0;
            toDesign(b.x, b.y, x, y);
            // X reports wheel turns as presses of buttons 4 and 5. They leave the gesture and the
            // click count alone.
            if (b.button == Button4 || b.button == Button5) {
                gui_.mouseWheel(x, y, b.button == Button4 ? 1.0f : -1.0f, modifiersOf(b.state));
                frame(false);
                break;
            }
            if (b.button != Button1) break;
            // Each press is compared with the one before, not with the first. Presses at 1000,
            // 1300 and 1600 ms count 1, 2 and 3; one at 2000 is not under 400 ms later and starts
            // again at 1.
            const bool again = b.time - lastPressTime_ < kDoubleClickMs &&
                               std::abs(b.x - lastPressX_) <= kDoubleClickSlop &&
                               std::abs(b.y - lastPressY_) <= kDoubleClickSlop;
            clicks_ = again ? clicks_ + 1 : 1;
            lastPressTime_ = b.time;
            lastPressX_ = b.x;
            lastPressY_ = b.y;
            // The state is set before mouseDown, because a menu opened during that call ends in
            // afterModal, which looks at pressed_, and endGesture then uses the stored position.
            pressed_ = true;
            lastX_ = x;
            lastY_ = y;
            gui_.mouseDown(x, y, modifiersOf(b.state), clicks_);
            updateCursor(x, y);
            frame(false);
            break;
        }
        case MotionNotify: {
            float x = 0, y = 0;
            toDesign(event.xmotion.x, event.xmotion.y, x, y);
            if (pressed_) {
                lastX_ = x;
                lastY_ = y;
                gui_.mouseDrag(x, y, modifiersOf(event.xmotion.state));
                frame(false);
            } else {
                // Plain moves are not drawn here; a change they cause appears with the next step.
                gui_.mouseMove(x, y);
                updateCursor(x, y);
            }
            break;
        }
        case ButtonRelease: {
            // A release whose gesture was already ended is skipped, so the GUI gets one mouseUp
            // per press.
            if (event.xbutton.button != Button1 || !pressed_) break;
            float x = 0, y = 0;
            toDesign(event.xbutton.x, event.xbutton.y, x, y);
            pressed_ = false;
            gui_.mouseUp(x, y, modifiersOf(event.xbutton.state));
            updateCursor(x, y);
            break;
        }
        case LeaveNotify:
        case EnterNotify:
            // The pointer grab changed hands or ended while the button is
            // down: the release will never come.
            if (pressed_ &&
                (event.xcrossing.mode == NotifyGrab || event.xcrossing.mode == NotifyUngrab))
                gestureLost_ = true;
            break;
        default:
            break;
    }
}

// Receives the editor's events from the modal loop. Only the last Expose of a series is served;
// clicks and moves are dropped, so controls behind a modal window do not react.
void X11View::handleDuringModal(XEvent& event) {
    if (event.xany.window == window_ && event.type == Expose && event.xexpose.count == 0) {
        lastWidth_ = 0;  // the next frame step draws again
        frame(true);
    }
}

void X11View::afterModal() {
    // The modal window took the pointer: a press that opened it never sees
    // its release here. The gesture ends once the caller's event is done.
    if (pressed_) gestureLost_ = true;
    frame(true);
}

// Leaves (0, 0) when there is no window.
void X11View::rootOrigin(int& x, int& y) {
    x = y = 0;
    Window child = 0;
    if (display_ && window_)
        XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
}

// Opens the menu just below the given design rectangle. At a scale of 1.5 and a window origin of
// (300, 200), x 100, y 40 and h 20 lead to 450 and 200 + 90 + 2 = 292. Width w becomes the minimum
// width.
int X11View::popupMenu(const std::vector<MenuItem>& items, float x, float y, float w, float h) {
    if (!display_) return -1;
    int ox = 0, oy = 0;
    rootOrigin(ox, oy);
    const double sx = width_ / static_cast<double>(gui_.designWidth());
    const double sy = height_ / static_cast<double>(gui_.designHeight());
    // While this is above zero, pumpEvents and the host timer leave the connection to the modal
    // loop.
    ++modalDepth_;
    const int picked = x11::runMenu(
        display_, items, ox + static_cast<int>(std::lround(x * sx)),
        oy + static_cast<int>(std::lround((y + h) * sy)) + 2, static_cast<int>(std::lround(w * sx)),
        [this](XEvent& e) { handleDuringModal(e); }, modalTick_);
    --modalDepth_;
    afterModal();
    return picked;
}

// Centres the dialog on the editor. The caller's text changes only when the result is true.
bool X11View::askText(const std::string& title, const std::string& message,
                      const std::string& okLabel, const std::string& cancelLabel,
                      std::string& text) {
    if (!display_) return false;
    int ox = 0, oy = 0;
    rootOrigin(ox, oy);
    ++modalDepth_;
    const bool confirmed = x11::runDialog(
        display_, title, message, okLabel, cancelLabel, &text, ox + width_ / 2, oy + height_ / 2,
        [this](XEvent& e) { handleDuringModal(e); }, modalTick_);
    --modalDepth_;
    afterModal();
    return confirmed;
}

bool X11View::confirm(const std::string& title, const std::string& message,
                      const std::string& okLabel, const std::string& cancelLabel) {
    if (!display_) return false;
    int ox = 0, oy = 0;
    rootOrigin(ox, oy);
    ++modalDepth_;
    // The null text pointer gives a dialog without an input field.
    const bool confirmed = x11::runDialog(
        display_, title, message, okLabel, cancelLabel, nullptr, ox + width_ / 2, oy + height_ / 2,
        [this](XEvent& e) { handleDuringModal(e); }, modalTick_);
    --modalDepth_;
    afterModal();
    return confirmed;
}

}  // namespace orvane::gui
