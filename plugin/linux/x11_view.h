// The Linux editor view: an X11 child window of the host's window on a
// display connection of its own. A 16 ms timerfd and the connection's socket
// are served through the host's posix-fd support; each timer step ticks the
// GUI and puts a new frame with XPutImage only when the GUI changed, the size
// changed or a redraw was forced. Menus and dialogs are small X11 windows
// (x11_modal.h).
#pragma once

#include <X11/Xlib.h>

#include <array>
#include <chrono>

#include "gui/gui.h"
#include "plugin/view/main_timer.h"
#include "plugin/view/platform_view.h"

namespace orvane::gui {

class X11View final : public PlatformView {
public:
    static constexpr int kFrameMs = 16;

    X11View(Gui& gui, FdHooks hooks);
    ~X11View() override;
    X11View(const X11View&) = delete;
    X11View& operator=(const X11View&) = delete;

    bool attach(void* parent) override;
    void detach() override;
    void setSize(int width, int height) override;
    void setVisible(bool visible) override;
    void invalidate() override;
    int popupMenu(const std::vector<MenuItem>& items, float x, float y, float w, float h) override;
    bool askText(const std::string& title, const std::string& message, const std::string& okLabel,
                 const std::string& cancelLabel, std::string& text) override;
    bool confirm(const std::string& title, const std::string& message, const std::string& okLabel,
                 const std::string& cancelLabel) override;
    bool serveFd(int fd) override;
    void onHostTimer() override;

    // One timer step: handles pending events, then a frame step.
    void step();
    // Handles the events that the display connection has queued.
    void pumpEvents();

    // The view's child window (0 while detached) and the display's fd.
    unsigned long window() const { return window_; }
    int connectionFd() const;
    bool timerRunning() const { return timer_.running(); }
    // Frames drawn so far, and the thread CPU time that the timer steps used.
    int framesDrawn() const { return framesDrawn_; }
    double timerCpuSeconds() const { return timerCpu_; }
    int timerSteps() const { return timerSteps_; }

private:
    void frame(bool force);
    void handle(XEvent& event);
    void handleDuringModal(XEvent& event);
    void toDesign(int px, int py, float& x, float& y) const;
    void updateCursor(float x, float y);
    void endGesture();
    void destroyWindow();
    void afterModal();
    void rootOrigin(int& x, int& y);

    Gui& gui_;
    FdHooks hooks_;
    Display* display_ = nullptr;
    bool displayWatched_ = false;
    Window window_ = 0;
    GC gc_ = nullptr;
    plugin::MainTimer timer_;
    std::chrono::steady_clock::time_point lastFrame_;
    int width_ = 1, height_ = 1;
    int lastWidth_ = 0, lastHeight_ = 0;
    bool visible_ = true;
    // The open gesture: button 1 went down in the view and has not come up.
    bool pressed_ = false;
    bool gestureLost_ = false;
    float lastX_ = 0, lastY_ = 0;
    Time lastPressTime_ = 0;
    int lastPressX_ = 0, lastPressY_ = 0, clicks_ = 0;
    std::array<Cursor, 5> cursors_{};
    int cursorShape_ = 0;
    int modalDepth_ = 0;
    int framesDrawn_ = 0;
    double timerCpu_ = 0;
    int timerSteps_ = 0;
};

}  // namespace orvane::gui
