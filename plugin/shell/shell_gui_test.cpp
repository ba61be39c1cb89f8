// The GUI extension of the built shell through the test host: sizing rules,
// window APIs, refused requests, a broken layout, and under a private Xvfb
// the embedded editor with a knob gesture reaching the host.
#include <gtest/gtest.h>
#include <poll.h>

#include <cmath>
#include <limits>

#include "plugin/clap/param_ids.h"
#include "plugin/testing/clap_test_host.h"
#include "plugin/testing/shell_fixture.h"
#include "plugin/testing/xvfb.h"
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
// clang-format on

namespace orvane::plugin::testing {
namespace {

// Writes a small project with a single gain parameter around a layout text, builds it into a
// plug-in and checks the editor through the calls a host would make. ShellGui::open() loads the
// result and leaves the extension in `ext`, which the tests use together with host.plugin(). An
// editor exists between create and destroy, and the sizing tests need no display in between. The
// drag tests start Xvfb first, embed the editor through setParent, send mouse input while the
// host's loop runs, and read the edits back from a params flush.
std::string project(const std::string& gui) {
    return R"({
  "orvane": 0,
  "product": { "id": "com.example.gui", "name": "Gui", "vendor": "Ex" },
  "graph": {
    "nodes": [ { "id": "in", "type": "input" }, { "id": "g", "type": "gain" },
               { "id": "out", "type": "output" } ],
    "connections": [ "in -> g", "g -> out" ]
  },
  "parameters": [
    { "id": "gain", "name": "Gain", "unit": "dB", "min": -24, "max": 12, "default": 0,
      "targets": [ { "node": "g", "param": "gain" } ] }
  ],
  "gui": )" +
           gui + "}";
}

// Other checks depend on these numbers: the scale limits give sizes from 300 x 200 to 1200 x 800,
// the knob's centre is (140, 140), and the background is the pixel colour read back under Xvfb.
const char* kLayout = R"({"size": [600, 400], "minScale": 0.5, "maxScale": 2,
  "background": "#203040",
  "layers": [ {"type": "knob", "param": "gain", "x": 100, "y": 100, "w": 80, "h": 80} ]})";

class ShellGui : public ShellFixture {
protected:
    explicit ShellGui(HostOptions options = {}) : host(std::move(options)) {}
    // Embeds the editor in a window of the test's own, drags the knob, and
    // checks the gesture at the host and that closing frees the view's
    // window and descriptors. `viewFds`: the descriptors the view registers.
    void dragKnobInEmbeddedEditor(std::size_t viewFds);
    void open(const std::string& gui = kLayout) {
        ASSERT_TRUE(host.load(makeClap(project(gui)))) << host.error();
        ASSERT_TRUE(host.createPlugin());
        ext = host.extension<ClapPluginGui>("clap.gui");
        ASSERT_NE(ext, nullptr);
    }
    // The host's window for the editor, shown.
    static Window hostWindow(Display* display, unsigned width, unsigned height) {
        // At the root's origin and without a border, so the root coordinates that XTest takes are
        // also coordinates in this window.
        const Window window =
            XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, width, height, 0, 0, 0);
        XMapWindow(display, window);
        // Xlib only queues the requests. The server must have the window before its id goes to the
        // editor, which uses a connection of its own.
        XSync(display, False);
        return window;
    }
    // A person's drag: press at (x, y), move up by `distance` in steps of 10
    // pixels while the host's loop runs, release.
    void dragUp(Display* display, int x, int y, int distance) {
        // The pointer moves first so that the press lands on the knob.
        XTestFakeMotionEvent(display, -1, x, y, 0);
        XTestFakeButtonEvent(display, 1, True, 0);
        XSync(display, False);
        host.runLoop(60);
        // The loop runs between steps so that the editor sees separate moves. A distance of 50
        // gives five of them; 55 would also stop at 50.
        for (int step = 10; step <= distance; step += 10) {
            XTestFakeMotionEvent(display, -1, x, y - step, 0);
            XSync(display, False);
            host.runLoop(30);
        }
        XTestFakeButtonEvent(display, 1, False, 0);
        XSync(display, False);
        // Gives the editor time to handle the release, so the gesture's end is already waiting
        // when flushEdits runs.
        host.runLoop(100);
    }
    // The edits waiting for the host, through the params flush.
    void flushEdits(OutputEvents& out) {
        InputEvents in;
        host.extension<ClapPluginParams>("clap.params")
            ->flush(host.plugin(), in.list(), out.list());
    }
    std::pair<std::uint32_t, std::uint32_t> size() {
        std::uint32_t w = 0, h = 0;
        EXPECT_TRUE(ext->getSize(host.plugin(), &w, &h));
        return {w, h};
    }
    TestHost host;
    // Set by open(), or by the test itself when it loads another plug-in; null until then.
    const ClapPluginGui* ext = nullptr;
};

using Size = std::pair<std::uint32_t, std::uint32_t>;

TEST_F(ShellGui, SizingFollowsTheDesignAndItsScaleLimits) {
    open();
    const ClapPlugin* p = host.plugin();
    std::uint32_t w = 0, h = 0;
    EXPECT_FALSE(ext->getSize(p, &w, &h)) << "no GUI yet";
    EXPECT_FALSE(ext->adjustSize(p, &w, &h));
    EXPECT_FALSE(ext->setSize(p, 600, 400));
    EXPECT_FALSE(ext->canResize(p));
    ASSERT_TRUE(ext->create(p, "x11", false));
    EXPECT_EQ(size(), Size(600, 400));
    EXPECT_TRUE(ext->canResize(p));
    ClapGuiResizeHints hints{};
    ASSERT_TRUE(ext->getResizeHints(p, &hints));
    EXPECT_TRUE(hints.canResizeHorizontally && hints.canResizeVertically);
    EXPECT_TRUE(hints.preserveAspectRatio);
    EXPECT_EQ(Size(hints.aspectRatioWidth, hints.aspectRatioHeight), Size(600, 400));

    // The largest design-shaped size that fits the offer, with the scale held to 0.5 to 2. For
    // 1200 x 400 the scale is min(1200/600, 400/400) = 1, so 600 x 400. For 100 x 100 it is 1/6,
    // raised to 0.5, so 300 x 200. Zero and the largest integer are clamped as well, not refused.
    const struct {
        Size in, want;
    } adjust[] = {{{1200, 400}, {600, 400}},
                  {{100, 100}, {300, 200}},
                  {{2000, 2000}, {1200, 800}},
                  {{0, 0}, {300, 200}},
                  {{0xffffffffu, 0xffffffffu}, {1200, 800}}};
    for (const auto& c : adjust) {
        // adjustSize reads the offer from these two and writes its answer over them, so each row
        // loads them again.
        w = c.in.first;
        h = c.in.second;
        ASSERT_TRUE(ext->adjustSize(p, &w, &h));
        EXPECT_EQ(Size(w, h), c.want) << c.in.first << " x " << c.in.second;
    }
    // The width decides the scale; the height does not take part.
    ASSERT_TRUE(ext->setSize(p, 900, 300));
    // 900 / 600 is 1.5, and 400 x 1.5 is 600, although 300 was asked for. adjustSize would have
    // fitted the height too.
    EXPECT_EQ(size(), Size(900, 600));
    ASSERT_TRUE(ext->setScale(p, 2.0));
    EXPECT_EQ(size(), Size(1200, 800));
    ext->destroy(p);
    EXPECT_FALSE(ext->getSize(p, &w, &h));
    // A new editor starts at scale 1.
    ASSERT_TRUE(ext->create(p, "x11", false));
    EXPECT_EQ(size(), Size(600, 400));
}

TEST_F(ShellGui, RefusesNonFiniteAndOutOfRangeScalesAndSizes) {
    open();
    const ClapPlugin* p = host.plugin();
    ASSERT_TRUE(ext->create(p, "x11", false));
    // A size other than the default, so a refused call that reset the scale would show up as 600 x
    // 400.
    ASSERT_TRUE(ext->setSize(p, 900, 600));
    const double inf = std::numeric_limits<double>::infinity();
    // These are refused outright and not clamped to the layout's limits. A scale of 28 would make
    // the editor 28 x 600 = 16800 wide, beyond the 16385 that setSize refuses below.
    for (double scale : {std::nan(""), inf, -inf, 0.0, -1.0, 1e-9, 1e9, 28.0}) {
        EXPECT_FALSE(ext->setScale(p, scale)) << scale;
        EXPECT_EQ(size(), Size(900, 600)) << scale;
    }
    // One bad dimension is enough. In the last row the width is fine and the height alone causes
    // the refusal, even though the height has no part in the scale.
    for (Size s : {Size(0, 400), Size(600, 0), Size(20000, 400), Size(0xffffffffu, 1),
                   Size(16385, 100), Size(900, 16385)}) {
        EXPECT_FALSE(ext->setSize(p, s.first, s.second)) << s.first << " x " << s.second;
        EXPECT_EQ(size(), Size(900, 600));
    }
}

TEST_F(ShellGui, OffersOnlyEmbeddedX11Windows) {
    open();
    const ClapPlugin* p = host.plugin();
    EXPECT_TRUE(ext->isApiSupported(p, "x11", false));
    for (const char* api : {"x11", "win32", "cocoa", "wayland"})
        EXPECT_FALSE(ext->isApiSupported(p, api, true)) << api;
    EXPECT_FALSE(ext->isApiSupported(p, "win32", false));
    EXPECT_FALSE(ext->isApiSupported(p, "cocoa", false));
    // Both start with values the call must replace, so an answer that was never written fails the
    // checks.
    const char* api = nullptr;
    bool floating = true;
    ASSERT_TRUE(ext->getPreferredApi(p, &api, &floating));
    EXPECT_STREQ(api, "x11");
    EXPECT_FALSE(floating);
    // A refused create leaves no editor behind, which is why setParent below still fails.
    EXPECT_FALSE(ext->create(p, "cocoa", false));
    EXPECT_FALSE(ext->create(p, "x11", true));
    ClapWindow window{};
    window.api = "x11";
    // The id need not name a real window: setParent is refused first for want of an editor, later
    // because of the api name.
    window.x11 = 1;
    EXPECT_FALSE(ext->setParent(p, &window)) << "no GUI yet";
    EXPECT_TRUE(ext->show(p)) << "show without a view does nothing";
    EXPECT_TRUE(ext->hide(p));
    ASSERT_TRUE(ext->create(p, "x11", false));
    EXPECT_FALSE(ext->setTransient(p, &window));
    window.api = "win32";
    EXPECT_FALSE(ext->setParent(p, &window));
    ext->destroy(p);
}

TEST_F(ShellGui, ABrokenLayoutOpensTheGeneratedOneAndLogsTheError) {
    // "dial" is not an accepted layer type. create still succeeds, and the log names the place in
    // the project by its path.
    open(R"({"size": [600, 400], "layers": [ {"type": "dial"} ]})");
    const ClapPlugin* p = host.plugin();
    ASSERT_TRUE(ext->create(p, "x11", false));
    EXPECT_NE(logText().find("interface error: $.gui.layers[0].type: "), std::string::npos)
        << logText();
    std::uint32_t w = 0, h = 0;
    EXPECT_TRUE(ext->getSize(p, &w, &h));
    // The 600 x 400 belongs to the layout that was rejected, so only a nonzero width is asked for.
    EXPECT_GT(w, 0u);
    ext->destroy(p);
}

// Under Xvfb: the host's window, the editor inside it, and a person's drag.
void ShellGui::dragKnobInEmbeddedEditor(std::size_t viewFds) {
    // XOpenDisplay(nullptr) takes its display from the environment, so the private server has to
    // run before it.
    Xvfb xvfb;
    ASSERT_TRUE(xvfb.running());
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const Window parent = hostWindow(display, 600, 400);

    open();
    const ClapPlugin* p = host.plugin();
    ASSERT_TRUE(ext->create(p, "x11", false));
    ClapWindow window{};
    window.api = "x11";
    window.x11 = parent;
    // Counted after create and before setParent, so the difference is what embedding alone
    // registers.
    const std::size_t fdsBefore = host.fds().size();
    ASSERT_TRUE(ext->setParent(p, &window));
    EXPECT_EQ(host.fds().size(), fdsBefore + viewFds) << "the view's timer and connection";
    ASSERT_TRUE(ext->show(p));
    host.runLoop(200);

    // Asks the server for the direct children of the host's window, so it also counts windows made
    // over another connection. Xlib allocates the list and the caller frees it.
    auto children = [&] {
        Window root = 0, up = 0, *list = nullptr;
        unsigned n = 0;
        XQueryTree(display, parent, &root, &up, &list, &n);
        if (list) XFree(list);
        return n;
    };
    EXPECT_EQ(children(), 1u);
    // (5, 5) lies well outside the knob, which covers 100 to 180 both ways, so the pixel shows
    // plain background. The mask keeps the 24 colour bits.
    XImage* image = XGetImage(display, parent, 5, 5, 1, 1, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(XGetPixel(image, 0, 0) & 0xffffff, 0x203040u) << "the layout's background";
    XDestroyImage(image);

    // Starts at the knob's centre and ends at y = 90, above its top edge at 100, so the drag must
    // go on outside the knob.
    dragUp(display, 140, 140, 50);
    OutputEvents out;
    flushEdits(out);
    ASSERT_GE(out.size(), 3u);
    EXPECT_EQ(out.header(0).type, kClapParamGestureBegin);
    EXPECT_EQ(out.header(out.size() - 1).type, kClapParamGestureEnd);
    // The first and last events are the gesture's ends; everything between must be a value. With
    // five events this checks 1 to 3.
    for (std::size_t i = 1; i + 1 < out.size(); ++i) {
        ASSERT_EQ(out.header(i).type, kClapParamValue);
        EXPECT_EQ(out.as<ClapEventParamValue>(i).paramId, clapParamId("gain"));
    }
    EXPECT_GT(out.as<ClapEventParamValue>(out.size() - 2).value, 0.0) << "turned up from 0 dB";

    ext->destroy(p);
    EXPECT_EQ(children(), 0u);
    // Closing must take back each descriptor that setParent registered.
    EXPECT_EQ(host.fds().size(), fdsBefore);
    XCloseDisplay(display);
}

TEST_F(ShellGui, AnEmbeddedEditorTurnsAKnobIntoOneGestureAtTheHost) { dragKnobInEmbeddedEditor(2); }

// A host without descriptor support: the plug-in's timer steps the view.
class ShellGuiWithoutFds : public ShellGui {
protected:
    // Leaves this one extension out of the host, so the view has nowhere to register descriptors.
    ShellGuiWithoutFds() : ShellGui(HostOptions{{"clap.posix-fd-support"}, false}) {}
};

// The count must not rise at all, while the drawing and the gesture pass the same checks as
// before.
TEST_F(ShellGuiWithoutFds, TheEditorRunsFromThePluginsTimer) { dragKnobInEmbeddedEditor(0); }

// Under Xvfb: the example effect's own hand-made panel. A person drags its
// volume knob up: the parameter follows and the knob's ring turns.
TEST_F(ShellGui, TheEffectExamplesKnobsTurn) {
    Xvfb xvfb;
    ASSERT_TRUE(xvfb.running());
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const Window parent = hostWindow(display, 600, 320);

    // Loads the built example in place of open()'s generated project, so `ext` is fetched here by
    // hand.
    ASSERT_TRUE(host.load(exampleClap("effect"))) << host.error();
    ASSERT_TRUE(host.createPlugin());
    ext = host.extension<ClapPluginGui>("clap.gui");
    const ClapPlugin* p = host.plugin();
    ASSERT_TRUE(ext->create(p, "x11", false));
    EXPECT_EQ(size(), Size(600, 320));
    ClapWindow window{};
    window.api = "x11";
    window.x11 = parent;
    ASSERT_TRUE(ext->setParent(p, &window));
    ASSERT_TRUE(ext->show(p));
    host.runLoop(300);

    // The volume knob: 100 units wide at (34, 134); its ring at 0.88 of the radius.
    const int cx = 84, cy = 184;
    // Collects the pixels 40 to 48 from the centre, a band around the ring at 0.88 x 50 = 44. An
    // empty result means that the image could not be read.
    auto ring = [&] {
        std::vector<unsigned long> pixels;
        XImage* image = XGetImage(display, parent, cx - 50, cy - 50, 100, 100, AllPlanes, ZPixmap);
        if (!image) return pixels;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) {
                const double r = std::hypot(x - 50, y - 50);
                // The choice depends on position alone, so two calls return the same pixels in the
                // same order and can be compared index by index.
                if (r > 40 && r < 48) pixels.push_back(XGetPixel(image, x, y) & 0xffffff);
            }
        XDestroyImage(image);
        return pixels;
    };
    const auto before = ring();
    ASSERT_FALSE(before.empty());

    dragUp(display, cx, cy, 60);
    // More time for the redraw, since the second picture is taken below.
    host.runLoop(100);
    OutputEvents out;
    flushEdits(out);
    ASSERT_GE(out.size(), 3u);
    EXPECT_EQ(out.header(0).type, kClapParamGestureBegin);
    EXPECT_EQ(out.as<ClapEventParamGesture>(0).paramId, clapParamId("volume"));
    EXPECT_EQ(out.header(out.size() - 1).type, kClapParamGestureEnd);
    double volume = 0;
    ASSERT_TRUE(host.extension<ClapPluginParams>("clap.params")
                    ->getValue(p, clapParamId("volume"), &volume));
    EXPECT_GT(volume, -6.0) << "turned up from the default";

    const auto after = ring();
    ASSERT_EQ(after.size(), before.size());
    std::size_t changed = 0;
    // Each comparison adds 0 or 1. The band holds roughly 2200 pixels, so the 40 asked for is
    // under two percent of it.
    for (std::size_t i = 0; i < after.size(); ++i) changed += after[i] != before[i];
    EXPECT_GT(changed, 40u) << "the ring did not turn";

    ext->destroy(p);
    XCloseDisplay(display);
}

}  // namespace
}  // namespace orvane::plugin::testing
