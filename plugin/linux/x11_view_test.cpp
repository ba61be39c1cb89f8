// The X11 view under a private Xvfb: embedding, pixels, mouse gestures, a
// lost grab, menus, dialogs, freeing every X resource, and the idle cost.
// gtest and the GUI's headers come before Xlib, whose macros (None, Bool)
// clash with their names.
#include <gtest/gtest.h>
#include <poll.h>

#include "gui/testing/gui_fixture.h"
#include "plugin/testing/xvfb.h"
// clang-format off
#include "plugin/linux/x11_view.h"
#include "plugin/linux/x11_modal.h"
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// clang-format on

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

namespace orvane::gui {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using MenuItem = PlatformView::MenuItem;

// The knob covers x and y from 100 to 160, so its centre is (130, 130), where the gesture tests
// press. Those tests use a 400 by 300 view, the layout's own size, so window pixels and layout
// units agree. The pixel test looks for the background colour at (5, 5).
const char* kLayout = R"({"size": [400, 300], "background": "#336699", "layers": [
    {"type": "knob", "param": "p", "x": 100, "y": 100, "w": 60, "h": 60}]})";

// A client of the test's own: the host's parent window and the synthetic
// input (XTest) that a person's mouse and keyboard would give.
class X11ViewTest : public ::testing::Test {
protected:
    // A failed ASSERT leaves SetUp at once and gtest skips the test body, but TearDown still runs.
    void SetUp() override {
        ASSERT_TRUE(xvfb.running()) << "Xvfb did not start";
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        // The parent lies at the root's (0, 0) with no border, so the root coordinates that XTest
        // takes serve as view coordinates too.
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 800, 600, 0, 0, 0);
        XMapWindow(display, parent);
        // The view talks to the server on its own connection, and requests of two connections have
        // no fixed order. The sync makes sure that the parent exists before a view names it.
        XSync(display, False);
        host.addParam(testing::makeParam("p", 0, 1, 0.5));
        // The gesture tests read the first and last recorded call, so calls other than the edits
        // must stay out of the list.
        host.recordOnly = {"beginEdit", "performEdit", "endEdit"};
        gui.load(testing::projectWithGui(kLayout));
    }
    // display is null when SetUp stopped early. Closing it also destroys the windows that this
    // client made, the parent among them. The fixture's members are still alive here, so the
    // server is too.
    void TearDown() override {
        if (display) XCloseDisplay(display);
    }

    // Without hooks nobody watches the view's fds, so a test has to drive it through settle() or
    // step(). The check on attach is an EXPECT because an ASSERT can't be used in a function that
    // returns a value.
    std::unique_ptr<X11View> makeView(PlatformView::FdHooks hooks = {}) {
        auto view = std::make_unique<X11View>(gui, std::move(hooks));
        view->setSize(400, 300);
        EXPECT_TRUE(view->attach(reinterpret_cast<void*>(parent)));
        settle(*view);
        return view;
    }

    // Lets the server deliver what this client sent and the view handle it.
    void settle(X11View& view, std::chrono::milliseconds time = 150ms) {
        // The sync covers the test's connection only. The view's events arrive on another socket
        // at a time of their own, and nothing marks the last one, so the loop uses up its whole
        // time.
        XSync(display, False);
        const auto end = Clock::now() + time;
        while (Clock::now() < end) {
            pollfd p{view.connectionFd(), POLLIN, 0};
            // The result is ignored on purpose: Xlib may already hold events in its queue while
            // the socket is quiet, so the pump runs after a timeout too.
            poll(&p, 1, 10);
            view.pumpEvents();
        }
    }

    // Gives the direct children only, from the bottom of the stack to the top. The result is empty
    // when the query fails or there are none; the list belongs to Xlib and goes back through
    // XFree.
    std::vector<Window> children(Window window) {
        Window root = 0, up = 0, *list = nullptr;
        unsigned n = 0;
        std::vector<Window> out;
        if (XQueryTree(display, window, &root, &up, &list, &n)) out.assign(list, list + n);
        if (list) XFree(list);
        return out;
    }

    // Takes root coordinates; screen -1 means the one that the pointer is on.
    void mouseTo(int x, int y) {
        XTestFakeMotionEvent(display, -1, x, y, 0);
        XSync(display, False);
    }
    void button(bool down) {
        XTestFakeButtonEvent(display, 1, down, 0);
        XSync(display, False);
    }

    // The order matters: members are destroyed from the last to the first, so gui goes before the
    // host it refers to, and the X server goes last.
    plugin::testing::Xvfb xvfb;
    testing::RecordingHost host;
    Gui gui{host};
    Display* display = nullptr;
    Window parent = 0;
};

// Acts on the first modal window (menu or dialog) from another client, as a
// person would, once it shows; runs beside the modal call.
class ModalActor {
public:
    // popupMenu, askText and confirm block the test's thread, so the input has to come from a
    // second one. It opens its own connection rather than share the fixture's Display between
    // threads. Only the pointer to the name is captured, so the string must outlive the thread. If
    // no window shows within 5 s, act never runs.
    explicit ModalActor(const char* name, std::function<void(Display*, Window)> act)
        : thread_([name, act] {
              Display* d = XOpenDisplay(nullptr);
              if (!d) return;
              const auto end = Clock::now() + 5s;
              Window found = 0;
              while (!found && Clock::now() < end) {
                  Window root = 0, up = 0, *list = nullptr;
                  unsigned n = 0;
                  XQueryTree(d, DefaultRootWindow(d), &root, &up, &list, &n);
                  for (unsigned i = 0; i < n && !found; ++i) {
                      char* title = nullptr;
                      XWindowAttributes a{};
                      // XFetchName leaves title null for a window without a name, so that is
                      // tested before the compare. A window exists before it is mapped, and input
                      // sent then would miss it, hence the wait for IsViewable.
                      if (XFetchName(d, list[i], &title) && title && std::string(title) == name &&
                          XGetWindowAttributes(d, list[i], &a) && a.map_state == IsViewable)
                          found = list[i];
                      if (title) XFree(title);
                  }
                  if (list) XFree(list);
                  if (!found) std::this_thread::sleep_for(5ms);
              }
              if (found) {
                  std::this_thread::sleep_for(50ms);  // the modal loop grabs the input
                  act(d, found);
              }
              XCloseDisplay(d);
          }) {}
    // The join is why the tests put each actor in a block of its own: after the closing brace its
    // input is sent and its connection closed.
    ~ModalActor() { thread_.join(); }

    static void key(Display* d, KeySym sym) {
        const KeyCode code = XKeysymToKeycode(d, sym);
        XTestFakeKeyEvent(d, code, True, 0);
        XTestFakeKeyEvent(d, code, False, 0);
        XSync(d, False);
        std::this_thread::sleep_for(10ms);
    }
    // Handles letters, digits and spaces. Latin-1 keysyms equal their character codes, so a plain
    // cast is enough. A capital is its lower-case key with Shift held: 'M' becomes Shift down,
    // 'm', Shift up. Other characters that need Shift would give the unshifted character of their
    // key.
    static void type(Display* d, const std::string& text) {
        for (char c : text) {
            const bool upper = c >= 'A' && c <= 'Z';
            if (upper) XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Shift_L), True, 0);
            key(d, c == ' ' ? XK_space : static_cast<KeySym>(upper ? c - 'A' + 'a' : c));
            if (upper) XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Shift_L), False, 0);
        }
    }
    // The server handles one connection's requests in order, so the press lands where the motion
    // put the pointer.
    static void click(Display* d, int x, int y) {
        XTestFakeMotionEvent(d, -1, x, y, 0);
        XTestFakeButtonEvent(d, 1, True, 0);
        XTestFakeButtonEvent(d, 1, False, 0);
        XSync(d, False);
    }
    static void origin(Display* d, Window w, int& x, int& y) {
        Window child = 0;
        XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    }

private:
    std::thread thread_;
};

// Resizes after attaching, so the new size has to reach both the X window and the picture in it.
TEST_F(X11ViewTest, EmbedsInTheParentAndShowsTheRenderedPixels) {
    auto view = makeView();
    const auto kids = children(parent);
    ASSERT_EQ(kids.size(), 1u);
    EXPECT_EQ(kids[0], view->window());
    view->setSize(300, 200);
    settle(*view);
    XWindowAttributes a{};
    ASSERT_TRUE(XGetWindowAttributes(display, view->window(), &a));
    EXPECT_EQ(a.width, 300);
    EXPECT_EQ(a.height, 200);
    EXPECT_EQ(a.map_state, IsViewable);

    XImage* image = XGetImage(display, view->window(), 0, 0, 300, 200, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    const uint32_t* rendered = gui.render(300, 200);
    ASSERT_NE(rendered, nullptr);
    // Compares the low 24 bits, which hold the colour; the top byte of a pixel is left out. Rows
    // of the rendered buffer are 300 pixels apart, the width asked for.
    int differing = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            differing += (XGetPixel(image, x, y) & 0xffffff) != (rendered[y * 300 + x] & 0xffffff);
    EXPECT_EQ(differing, 0);
    // Two equally blank pictures would also match, so one pixel is held against the layout's known
    // background.
    EXPECT_EQ(XGetPixel(image, 5, 5) & 0xffffff, 0x336699u);
    XDestroyImage(image);
}

TEST_F(X11ViewTest, PressAndDragOnAKnobMakeOneGesture) {
    auto view = makeView();
    mouseTo(130, 130);
    button(true);
    settle(*view, 50ms);
    mouseTo(130, 110);
    settle(*view, 50ms);
    mouseTo(130, 90);
    settle(*view, 50ms);
    button(false);
    settle(*view);
    // The shortest valid gesture is three calls: begin, one change, end. The check also keeps
    // front() and back() from reading an empty list.
    ASSERT_GE(host.calls.size(), 3u);
    EXPECT_EQ(host.calls.front(), "beginEdit 0");
    EXPECT_EQ(host.calls.back(), "endEdit 0");
    // Skips the first and last call. rfind with position 0 matches at the start only, so it acts
    // as a prefix test.
    for (size_t i = 1; i + 1 < host.calls.size(); ++i)
        EXPECT_EQ(host.calls[i].rfind("performEdit 0 ", 0), 0u) << host.calls[i];
    EXPECT_GT(host.values[0], 0.5) << "dragging up turns the knob up";
}

TEST_F(X11ViewTest, ALostPointerGrabEndsTheOpenGesture) {
    auto view = makeView();
    mouseTo(130, 130);
    button(true);
    settle(*view, 50ms);
    mouseTo(130, 100);
    settle(*view, 50ms);
    ASSERT_EQ(host.calls.front(), "beginEdit 0");
    // Shows that the gesture is still open; otherwise the check after the unmap would prove
    // nothing.
    ASSERT_NE(host.calls.back(), "endEdit 0");
    // The host hides its window while the button is still down: the
    // implicit grab ends and no release reaches the view.
    XUnmapWindow(display, parent);
    settle(*view);
    view->step();
    EXPECT_EQ(host.calls.back(), "endEdit 0");
    const size_t count = host.calls.size();
    // The window is mapped again first, so that the late release has a view under the pointer to
    // reach.
    XMapWindow(display, parent);
    button(false);
    settle(*view);
    EXPECT_EQ(host.calls.size(), count) << "the release after the lost grab edits nothing";
}

// An id of 0 is a valid pick and -1 means that nothing was picked, so the first row has id 0 to
// keep the two apart.
TEST_F(X11ViewTest, PopupMenuReturnsThePickedId) {
    auto view = makeView();
    std::vector<MenuItem> items(5);
    items[0] = {"Zero", 0};
    items[1] = {"Off", -1};
    items[2] = {"", -1, false, true};
    items[3] = {"Two", 2, true};
    items[4] = {"More", 77, false, false, {{"Inner", 40}, {"Deep", 41}}};
    struct Case {
        const char* name;
        std::function<void(Display*, Window)> act;
        int want;
    };
    const Case cases[] = {
        {"click on the first row",
         [](Display* d, Window w) {
             int x = 0, y = 0;
             ModalActor::origin(d, w, x, y);
             ModalActor::click(d, x + 20, y + x11::kMenuPadding + 3);
         },
         0},
        {"keys skip the disabled entry and the separator",
         [](Display* d, Window) {
             // The first Down lands on "Zero", the second passes "Off" and the separator and lands
             // on "Two", so Return gives 2.
             ModalActor::key(d, XK_Down);
             ModalActor::key(d, XK_Down);
             ModalActor::key(d, XK_Return);
         },
         2},
        {"a submenu entry",
         [](Display* d, Window) {
             // Three Downs go through "Zero" and "Two" to "More". Right opens its submenu with
             // "Inner" marked, and one more Down reaches "Deep", id 41.
             for (int i = 0; i < 3; ++i) ModalActor::key(d, XK_Down);
             ModalActor::key(d, XK_Right);
             ModalActor::key(d, XK_Down);
             ModalActor::key(d, XK_Return);
         },
         41},
        {"escape", [](Display* d, Window) { ModalActor::key(d, XK_Escape); }, -1},
        {"a click outside", [](Display* d, Window) { ModalActor::click(d, 790, 590); }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Neither an id in the menu nor -1, so a call that sets nothing can't pass a case.
        int picked = -5;
        {
            ModalActor actor(x11::kMenuWindowName, c.act);
            picked = view->popupMenu(items, 100, 100, 60, 20);
        }
        EXPECT_EQ(picked, c.want);
        // The one window left under the root is the test's parent.
        EXPECT_EQ(children(DefaultRootWindow(display)).size(), 1u) << "the menu windows are gone";
    }
}

TEST_F(X11ViewTest, DialogsReturnTheirText) {
    auto view = makeView();
    std::string text = "x";
    {
        ModalActor actor(x11::kDialogWindowName, [](Display* d, Window) {
            // The field opens with the caller's "x". One BackSpace has to empty it, or the result
            // would not be exactly the typed name.
            ModalActor::key(d, XK_BackSpace);
            ModalActor::type(d, "My Preset 2");
            ModalActor::key(d, XK_Return);
        });
        EXPECT_TRUE(view->askText("Save preset", "Name:", "Save", "Cancel", text));
    }
    EXPECT_EQ(text, "My Preset 2");
    {
        ModalActor actor(x11::kDialogWindowName, [](Display* d, Window) {
            ModalActor::type(d, "abc");
            ModalActor::key(d, XK_Escape);
        });
        EXPECT_FALSE(view->askText("Save preset", "Name:", "Save", "Cancel", text));
    }
    EXPECT_EQ(text, "My Preset 2") << "a cancelled prompt leaves the text";
    {
        // The one button of a notice, clicked: bottom right of the dialog.
        ModalActor actor(x11::kDialogWindowName, [](Display* d, Window w) {
            int x = 0, y = 0;
            ModalActor::origin(d, w, x, y);
            XWindowAttributes a{};
            XGetWindowAttributes(d, w, &a);
            ModalActor::click(d, x + a.width - 30, y + a.height - 25);
        });
        EXPECT_TRUE(view->confirm("Cannot save", "Disk full", "OK", ""));
    }
    {
        ModalActor actor(x11::kDialogWindowName,
                         [](Display* d, Window) { ModalActor::key(d, XK_Escape); });
        EXPECT_FALSE(view->confirm("Delete?", "", "Delete", "Cancel"));
    }
    EXPECT_EQ(children(DefaultRootWindow(display)).size(), 1u);
}

// The host's event loop waits while a menu or dialog is open: the plug-in's
// tick must go on from the modal loop, about every 30 ms, and not after it.
TEST_F(X11ViewTest, MenusAndDialogsServeThePluginsTick) {
    auto view = makeView();
    std::vector<Clock::time_point> ticks;
    view->setModalTick([&ticks] { ticks.push_back(Clock::now()); });
    // The longest gap between two neighbouring ticks. It is 0 for fewer than two ticks, so the
    // tests check the count as well.
    auto spacing = [&ticks] {
        std::chrono::milliseconds longest{0};
        for (size_t i = 1; i < ticks.size(); ++i)
            longest = std::max(longest, std::chrono::duration_cast<std::chrono::milliseconds>(
                                            ticks[i] - ticks[i - 1]));
        return longest;
    };
    {
        ModalActor actor(x11::kMenuWindowName, [](Display* d, Window) {
            std::this_thread::sleep_for(400ms);  // the menu stays open, untouched
            ModalActor::key(d, XK_Escape);
        });
        const std::vector<MenuItem> items = {{"One", 1}, {"Two", 2}};
        EXPECT_EQ(view->popupMenu(items, 100, 100, 60, 20), -1);
    }
    // A menu open for 400 ms at one tick per 30 ms gives about 13 ticks; 10 leaves room for a slow
    // machine.
    EXPECT_GE(ticks.size(), 10u);
    EXPECT_LT(spacing(), 100ms);
    // Without this the pause between the menu and the dialog would count as a gap.
    ticks.clear();
    {
        ModalActor actor(x11::kDialogWindowName, [](Display* d, Window) {
            std::this_thread::sleep_for(400ms);
            ModalActor::key(d, XK_Escape);
        });
        std::string text = "x";
        EXPECT_FALSE(view->askText("Save preset", "Name:", "Save", "Cancel", text));
    }
    EXPECT_GE(ticks.size(), 10u);
    EXPECT_LT(spacing(), 100ms);
    const size_t after = ticks.size();
    // Pumps events for 150 ms, time for about five ticks if the view still ran them.
    settle(*view);
    EXPECT_EQ(ticks.size(), after) << "outside a modal loop the host runs the tick";
}

// The iterator's own descriptor on the directory is counted too. It is there in each call, so it
// cancels out when two counts are compared.
size_t openFds() {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                             std::filesystem::directory_iterator{}));
}

TEST_F(X11ViewTest, ClosingTheViewFreesEveryXResource) {
    // Taken after SetUp, so the test's own X connection is in both counts.
    const size_t fdsBefore = openFds();
    std::set<int> watched;
    // Returns false for an fd that is already watched. The hooks hold watched by reference, so it
    // is declared before the view and outlives it.
    PlatformView::FdHooks hooks{[&](int fd) { return watched.insert(fd).second; },
                                [&](int fd) { watched.erase(fd); }};
    auto view = makeView(hooks);
    EXPECT_EQ(watched.size(), 2u) << "the frame timer and the display connection";
    // A press without its release: closing ends the gesture too.
    mouseTo(130, 130);
    button(true);
    settle(*view);
    view.reset();
    // XTest's button stays down in the server until it is released, view or no view, so it is let
    // go before the second half.
    button(false);
    EXPECT_TRUE(children(parent).empty());
    EXPECT_TRUE(watched.empty());
    EXPECT_EQ(openFds(), fdsBefore);
    ASSERT_FALSE(host.calls.empty());
    EXPECT_EQ(host.calls.back(), "endEdit 0");

    // The host destroys its window first: the view's window went with it.
    auto again = makeView();
    // Destroying a window destroys its children in the server. The view has to learn this from its
    // events and forget its window, so that closing it later doesn't name a dead id.
    XDestroyWindow(display, parent);
    XSync(display, False);
    settle(*again);
    EXPECT_EQ(again->window(), 0u);
    again.reset();
    parent = 0;
}

TEST_F(X11ViewTest, AttachRefusesAMissingParent) {
    X11View view(gui, {});
    EXPECT_FALSE(view.attach(nullptr));
    // X resource ids have their top three bits clear, so this value can't name a window. Xlib's
    // default error handler ends the process, so attach has to catch the error to return false.
    EXPECT_FALSE(view.attach(reinterpret_cast<void*>(0x7ffffff0ul)));
    EXPECT_EQ(view.window(), 0u);
}

TEST_F(X11ViewTest, AnIdleEditorDrawsNothingAndCostsUnderOnePercentOfACore) {
    std::set<int> watched;
    PlatformView::FdHooks hooks{[&](int fd) { return watched.insert(fd).second; },
                                [&](int fd) { watched.erase(fd); }};
    auto view = makeView(hooks);
    ASSERT_TRUE(view->timerRunning());
    // Stands in for the host's event loop. The poll list is a copy made anew each round, so a hook
    // may change watched while the fds are being served. The 5 ms timeout keeps the end time
    // checked between timer steps.
    auto run = [&](std::chrono::milliseconds time) {
        const auto end = Clock::now() + time;
        while (Clock::now() < end) {
            std::vector<pollfd> fds;
            for (int fd : watched) fds.push_back({fd, POLLIN, 0});
            poll(fds.data(), fds.size(), 5);
            for (const pollfd& p : fds)
                if (p.revents & POLLIN) view->serveFd(p.fd);
        }
    };
    // Mark the frame buffer: a render that draws again paints over the mark.
    uint32_t* pixels = const_cast<uint32_t*>(gui.render(400, 300));
    ASSERT_NE(pixels, nullptr);
    pixels[0] = 0x01020304;
    const int frames = view->framesDrawn();
    const double cpuBefore = view->timerCpuSeconds();
    const int stepsBefore = view->timerSteps();
    run(5000ms);
    const int steps = view->timerSteps() - stepsBefore;
    // 5000 ms at 16 ms a step is about 312 steps; the lower limit allows for a loaded machine.
    EXPECT_GT(steps, 200) << "the 16 ms timer ran";
    EXPECT_EQ(view->framesDrawn(), frames) << "no frame was put";
    // Asks for the view's own size, so an unchanged GUI has no reason to draw. The same pointer
    // shows that the buffer was kept, and the mark that its content was.
    EXPECT_EQ(gui.render(400, 300), pixels);
    EXPECT_EQ(pixels[0], 0x01020304u) << "nothing was drawn";
    // The divisor is the run's 5 s and must change with it. One percent is 50 ms of CPU time,
    // about 0.16 ms for each of some 312 steps.
    const double share = (view->timerCpuSeconds() - cpuBefore) / 5.0;
    EXPECT_LT(share, 0.01) << "timer CPU time " << share * 100 << " % of a core";
}

TEST(X11Text, LabelsBecomeTheCoreFontsLatin1AndTypedTextComesBackAsUtf8) {
    const struct {
        const char* utf8;
        const char* latin1;
    } cases[] = {{"Save Preset\u2026", "Save Preset..."},
                 {"Pr\u00e9r\u00e9glage", "Pr\xe9r\xe9glage"},
                 {"Live Link \u2014 x", "Live Link - x"},
                 {"\u201cA\u201d \u2019", "\"A\" '"},
                 {"\u4e2d!", "?!"},
                 {"\xff\xc3", "??"}};
    for (const auto& c : cases) EXPECT_EQ(x11::toLatin1(c.utf8), c.latin1) << c.utf8;
    // The way back needs no replacements: each Latin-1 byte equals its code point, and those from
    // 0x80 up take two bytes in UTF-8.
    EXPECT_EQ(x11::fromLatin1("Gr\xfc\xdf"), "Gr\u00fc\u00df");
}

}  // namespace
}  // namespace orvane::gui
