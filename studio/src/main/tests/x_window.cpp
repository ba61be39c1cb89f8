/*
 * Gives window tests direct access to X: it reads a window's size hints, types Ctrl chords through
 * XTest, finds a window by title and process, and saves its picture. Functions that take a
 * GtkWidget need it realized, since they get the X id from its GdkWindow. Those that take a title
 * and pid look the window up again through find_named on every call, so nothing is kept between
 * calls and a window may vanish at any step. Both ways of typing end in type_control.
 */
#include "studio/src/main/tests/x_window.h"

#include <X11/Xatom.h>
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

// XTest keys go to whichever window has the focus, so the focus is set before the first key; `x`
// and `y` are root coordinates. Control is pressed first and released last, or it would stay down
// for the whole display. No Shift is sent, so `key` must be one its keycode gives unshifted.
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

// The process that made `window`, from the _NET_WM_PID that GTK sets on its
// top-level windows; 0 when it has none.
long window_pid(Display* display, Window window) {
    // With True the atom is only looked up, so None means that no window can carry the property.
    const Atom property = XInternAtom(display, "_NET_WM_PID", True);
    if (property == None) return 0;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = 0;
    // Xlib hands over format 32 items as longs, even where a long has 64 bits, hence the cast
    // below.
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data && format == 32 && count == 1)
        pid = *reinterpret_cast<long*>(data);
    if (data) XFree(data);
    return pid;
}

// A mapped top-level window titled `title` made by process `pid`. Windows of
// other programs come and go meanwhile, so X errors about windows that are
// gone are expected here and ignored.
Window find_named(Display* display, const char* title, long pid) {
    GdkDisplay* gdk = gdk_display_get_default();
    // A window can close between XQueryTree and the calls on it; without the trap that X error
    // would end the program.
    gdk_x11_display_error_trap_push(gdk);
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    // Only direct children of the root are searched, from the bottom of the stacking order, so the
    // lowest match wins.
    if (XQueryTree(display, root, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && found == 0; ++i) {
            XWindowAttributes attributes{};
            char* name = nullptr;
            if (XGetWindowAttributes(display, children[i], &attributes) &&
                attributes.map_state == IsViewable && XFetchName(display, children[i], &name) &&
                name && std::string_view(name) == title && window_pid(display, children[i]) == pid)
                found = children[i];
            if (name) XFree(name);
        }
    }
    if (children) XFree(children);
    gdk_x11_display_error_trap_pop_ignored(gdk);
    return found;
}

}  // namespace

std::optional<std::pair<int, int>> min_size_hint(GtkWidget* window) {
    XSizeHints hints{};
    long supplied = 0;
    if (!XGetWMNormalHints(display_of(window), xid_of(window), &hints, &supplied))
        return std::nullopt;
    // Without this flag the minimum fields carry no meaning, even when the hints exist.
    if (!(hints.flags & PMinSize)) return std::nullopt;
    return std::make_pair(hints.min_width, hints.min_height);
}

void type_control_comma(GtkWidget* window) {
    int x = 0, y = 0;
    gtk_window_get_position(GTK_WINDOW(window), &x, &y);
    type_control(display_of(window), xid_of(window), x + 600, y + 400, XK_comma);
}

bool has_window_named(const char* title, long pid) {
    return find_named(gdk_x11_display_get_xdisplay(gdk_display_get_default()), title, pid) != 0;
}

bool type_control_key_to(const char* title, long pid, const char* key) {
    Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
    const Window window = find_named(display, title, pid);
    if (window == 0) return false;
    GdkDisplay* gdk = gdk_display_get_default();
    gdk_x11_display_error_trap_push(gdk);
    XWindowAttributes attributes{};
    // The window is a child of the root, so its x and y are root coordinates: at (100, 50) the
    // pointer goes to (700, 450).
    const bool placed = XGetWindowAttributes(display, window, &attributes) != 0;
    if (placed)
        type_control(display, window, attributes.x + 600, attributes.y + 400, XStringToKeysym(key));
    gdk_x11_display_error_trap_pop_ignored(gdk);
    return placed;
}

bool save_window_picture(const char* title, long pid, const char* png) {
    GdkDisplay* gdk = gdk_display_get_default();
    const Window window = find_named(gdk_x11_display_get_xdisplay(gdk), title, pid);
    if (window == 0) return false;
    // Null when the window has closed since the lookup; otherwise a reference that is released
    // below.
    GdkWindow* foreign = gdk_x11_window_foreign_new_for_display(gdk, window);
    if (!foreign) return false;
    GdkPixbuf* picture = gdk_pixbuf_get_from_window(foreign, 0, 0, gdk_window_get_width(foreign),
                                                    gdk_window_get_height(foreign));
    const bool saved = picture && gdk_pixbuf_save(picture, png, "png", nullptr, nullptr);
    if (picture) g_object_unref(picture);
    g_object_unref(foreign);
    return saved;
}

}  // namespace orvane_studio::testing
