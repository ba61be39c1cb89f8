#include "studio/src/main/tests/x_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <string_view>

namespace orvane_studio::testing {
namespace {

Display* display_of(GtkWidget* window) {
    return gdk_x11_display_get_xdisplay(gtk_widget_get_display(window));
}

Window xid_of(GtkWidget* window) { return gdk_x11_window_get_xid(gtk_widget_get_window(window)); }

void type_control(Display* display, Window window, int x, int y, KeySym key) {
    XTestFakeMotionEvent(display, -1, x, y, 0);
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
    const KeyCode code = XKeysymToKeycode(display, key);
    XTestFakeKeyEvent(display, control, True, 0);
    XTestFakeKeyEvent(display, code, True, 0);
    XTestFakeKeyEvent(display, code, False, 0);
    XTestFakeKeyEvent(display, control, False, 0);
    XFlush(display);
}

Window find_named(Display* display, const char* title) {
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
        XWindowAttributes attributes{};
        char* name = nullptr;
        if (XGetWindowAttributes(display, children[i], &attributes) &&
            attributes.map_state == IsViewable && XFetchName(display, children[i], &name) && name) {
            if (std::string_view(name) == title) found = children[i];
        }
        if (name) XFree(name);
    }
    if (children) XFree(children);
    return found;
}

}  // namespace

std::optional<std::pair<int, int>> min_size_hint(GtkWidget* window) {
    XSizeHints hints{};
    long supplied = 0;
    if (!XGetWMNormalHints(display_of(window), xid_of(window), &hints, &supplied))
        return std::nullopt;
    if (!(hints.flags & PMinSize)) return std::nullopt;
    return std::make_pair(hints.min_width, hints.min_height);
}

void type_control_comma(GtkWidget* window) {
    int x = 0, y = 0;
    gtk_window_get_position(GTK_WINDOW(window), &x, &y);
    type_control(display_of(window), xid_of(window), x + 600, y + 400, XK_comma);
}

bool has_window_named(const char* title) {
    return find_named(gdk_x11_display_get_xdisplay(gdk_display_get_default()), title) != 0;
}

bool type_control_key_to(const char* title, const char* key) {
    Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
    const Window window = find_named(display, title);
    if (window == 0) return false;
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    type_control(display, window, attributes.x + 600, attributes.y + 400, XStringToKeysym(key));
    return true;
}

}  // namespace orvane_studio::testing
