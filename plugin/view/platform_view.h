// The seam between the plug-in object and the native child view that shows
// its editor: one implementation per platform (linux/, win/, mac/), chosen
// when the shell is built, and a scripted double for tests. The view also
// offers the plug-in's modal popup menu, text prompt and confirmation.
// Everything here runs on the host's main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvane::gui {

class Gui;

class PlatformView {
public:
    // One entry of a popup menu. A negative id shows the entry disabled; an
    // entry with children opens a submenu and its own id is not used.
    struct MenuItem {
        std::string label;
        int id = -1;
        bool checked = false;
        bool separator = false;
        std::vector<MenuItem> children;
    };

    // How a view whose timer and event source are file descriptors (Linux)
    // has the host's event loop watch them; `add` answers false when the host
    // refuses. Other platforms ignore them.
    struct FdHooks {
        std::function<bool(int fd)> add;
        std::function<void(int fd)> remove;
    };

    virtual ~PlatformView() = default;

    // A new view of this platform that shows `gui`, which outlives it.
    static std::unique_ptr<PlatformView> create(Gui& gui, FdHooks hooks = {});

    // Shows the view inside `parent` (an X11 window id, a window handle or a
    // parent view); false for a null parent.
    virtual bool attach(void* parent) = 0;
    virtual void detach() = 0;
    virtual void setSize(int width, int height) = 0;
    virtual void setVisible(bool visible) = 0;
    // Draws a new frame at once.
    virtual void invalidate() = 0;

    // Modal services. `popupMenu` opens under the box (design units) and
    // returns the picked entry's id, or -1 when nothing was picked.
    virtual int popupMenu(const std::vector<MenuItem>& items, float x, float y, float w,
                          float h) = 0;
    // `text` fills the field and receives the answer; false when cancelled.
    virtual bool askText(const std::string& title, const std::string& message,
                         const std::string& okLabel, const std::string& cancelLabel,
                         std::string& text) = 0;
    // An empty cancel label makes a notice with one button.
    virtual bool confirm(const std::string& title, const std::string& message,
                         const std::string& okLabel, const std::string& cancelLabel) = 0;

    // The host reports a watched descriptor readable; false when it is not
    // one of this view's.
    virtual bool serveFd(int fd) {
        (void)fd;
        return false;
    }

    // The plug-in's own periodic timer fired: a view whose frame timer could
    // not start (the host watches no descriptors) runs its step from here.
    virtual void onHostTimer() {}

    // The plug-in's periodic tick. A view whose menus and dialogs run their
    // own event loop (the host's loop waits meanwhile) serves it from there,
    // so that the live link and the studio keep going while one is open.
    void setModalTick(std::function<void()> tick) { modalTick_ = std::move(tick); }

    // Shows a folder in the platform's file manager; a view may route it
    // elsewhere (the test double records it). Defaults to `revealFolder`.
    virtual void showFolder(const std::string& path) { revealFolder(path); }

    // Creates the folder with its parents and shows it in the file manager.
    static void revealFolder(const std::string& path);
    // The user's two-letter language code ("en" when none is known).
    static std::string language();

protected:
    std::function<void()> modalTick_;
};

}  // namespace orvane::gui
