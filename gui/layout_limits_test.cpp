// What a layout may demand: each limit refuses the layout just over it with a layout error that
// names it, and a layout at it loads and draws, within 2 GiB of address space and 2 seconds of
// processor time (each case runs in a child process under those limits). Also the layout error
// for values of the wrong type inside arrays, and for a load that runs out of memory.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/testing/temp_folder.h"
#include "gui/gui.h"
#include "gui/testing/gui_fixture.h"

namespace orvane::gui {
namespace {

using namespace testing;  // the renderer's test helpers

#if defined(ORVANE_SANITIZED)
// The sanitizers reserve terabytes of address space and run several times slower.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// 2 GiB, counted over the child's whole address space, including what it inherits from the test
// program.
constexpr rlim_t kAddressLimit = rlim_t{2} << 30;
constexpr rlim_t kCpuSeconds = kSanitized ? 30 : 2;

// Runs `outcome` in a child process under the address and processor-time limits and returns
// what it returned, or how the child ended.
std::string inLimitedChild(const std::function<std::string()>& outcome,
                           rlim_t addressLimit = kAddressLimit) {
    int fds[2];
    if (pipe(fds) != 0) return "no pipe";
    // Output still held in the parent's buffers would be copied by fork and could be printed
    // twice.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) return "no child";
    if (child == 0) {
        close(fds[0]);
        if (!kSanitized) {
            const rlimit as{addressLimit, addressLimit};
            setrlimit(RLIMIT_AS, &as);
        }
        const rlimit cpu{kCpuSeconds, kCpuSeconds};
        setrlimit(RLIMIT_CPU, &cpu);
        const std::string text = outcome();
        const ssize_t written = write(fds[1], text.data(), text.size());
        // Leaves at once: no destructors, exit handlers or buffer flushes of the copied test
        // program run in the child.
        _exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
    }
    // The parent must give up its write end too; while one stays open, the read loop below never
    // sees the end of the pipe.
    close(fds[1]);
    std::string text;
    char buffer[4096];
    // Reads to the end before waitpid: a child whose text outgrew the pipe's buffer would block in
    // write, and waiting for it first would never end.
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // An end by signal takes the place of whatever text arrived.
    if (WIFSIGNALED(status))
        return "ended by signal " + std::to_string(WTERMSIG(status)) +
               (WTERMSIG(status) == SIGXCPU ? " (out of processor time)" : "");
    return text;
}

// Loads the layout, then ticks and renders it at its design size: "drawn", or the error.
std::string loadAndDraw(const Project& project) {
    RecordingHost host;
    // The test layouts refer to the parameter gain and the meter out.peak; a label naming a
    // parameter the host lacks would be refused for that instead.
    host.addParam(makeParam("gain"));
    host.addMeter("out.peak", 0.5f);
    try {
        Gui gui(host);
        gui.load(project);
        gui.tick(0);
        const int w = static_cast<int>(gui.designWidth()), h = static_cast<int>(gui.designHeight());
        return gui.render(w, h) ? "drawn" : "the render failed";
    } catch (const ProjectError& e) {
        return e.what();
    }
}

std::string repeated(const std::string& piece, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// A layout of `count` small rectangles.
std::string manyLayers(size_t count) {
    // x runs through 0 to 599 and starts again, so the rectangles begin within the default design
    // width of 600, whatever the count.
    std::string layers;
    for (size_t i = 0; i < count; ++i)
        layers += std::string(i ? "," : "") + R"({"type": "rect", "x": )" +
                  std::to_string(i % 600) + R"(, "w": 2, "h": 2, "fill": "#ff0000"})";
    return R"({"layers": [)" + layers + "]}";
}

std::string effects(size_t count) {
    std::string list;
    for (size_t i = 0; i < count; ++i) list += std::string(i ? "," : "") + R"({"type": "blur"})";
    return R"({"layers": [{"type": "rect", "fill": "#ffffff", "effects": [)" + list + "]}]}";
}

std::string textLayer(const std::string& text, const char* key = "text",
                      const char* type = "text") {
    Json layer = {{"type", type}, {key, text}, {"x", 10}, {"y", 10}, {"w", 64}, {"h", 64}};
    // A label without a parameter is refused for that, which would hide the error the case is
    // after.
    if (std::string(type) == "label") layer["param"] = "gain";
    return Json{{"layers", Json::array({layer})}}.dump();
}

TEST(LayoutLimits, JustOverIsRefusedByNameAndAtTheLimitLoadsAndDraws) {
    // The expected errors are compared whole, so a change of wording shows here. 372 times the 11
    // bytes of "Wide words " plus "Wide" is 4092 + 4 = 4096 bytes. Layer 10 001 has the index
    // 10000, as paths count from 0. 1e308 does not fit a float and becomes infinite, which the
    // size check also refuses.
    const struct {
        const char* name;
        std::string gui;
        std::string outcome;
    } cases[] = {
        {"a text of 4097 bytes", textLayer(std::string(4097, 'W')),
         "$.gui.layers[0].text: is 4097 bytes long (a text may hold at most 4096 bytes)"},
        {"a text of 500 000 characters", textLayer(std::string(500000, 'W')),
         "$.gui.layers[0].text: is 500000 bytes long (a text may hold at most 4096 bytes)"},
        {"a text of 4096 bytes", textLayer(std::string(4096, 'W')), "drawn"},
        {"a text of 4096 bytes with blanks", textLayer(repeated("Wide words ", 372) + "Wide"),
         "drawn"},
        {"a label format of 4097 bytes", textLayer(std::string(4097, 'x'), "format", "label"),
         "$.gui.layers[0].format: is 4097 bytes long (a text may hold at most 4096 bytes)"},
        {"a label format of 4096 bytes", textLayer(std::string(4096, 'x'), "format", "label"),
         "drawn"},
        {"a preset mark of 4097 bytes",
         textLayer(std::string(4097, '*'), "modifiedMark", "presetName"),
         "$.gui.layers[0].modifiedMark: is 4097 bytes long (a text may hold at most 4096 bytes)"},
        {"a design of 8193 units", R"({"size": [8193, 100], "layers": []})",
         "$.gui.size: must be at most 8192 x 8192"},
        {"a design of 1e308 units", R"({"size": [1e308, 1e308], "layers": []})",
         "$.gui.size: must be at most 8192 x 8192"},
        {"a design of 8192 units", R"({"size": [8192, 8192], "layers": []})", "drawn"},
        {"17 effects on a layer", effects(17),
         "$.gui.layers[0].effects: holds 17 effects (a layer may have at most 16)"},
        {"16 effects on a layer", effects(16), "drawn"},
        {"10 001 layers", manyLayers(10001),
         "$.gui.layers[10000]: one layer too many (a layout may have at most 10000 layers)"},
        {"10 000 layers", manyLayers(10000), "drawn"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made in the parent, so the work is not charged to the child's processor time.
        const Project project = projectWithGui(c.gui);
        EXPECT_EQ(inLimitedChild([&] { return loadAndDraw(project); }), c.outcome);
    }
}

TEST(LayoutLimits, FontsLoadOncePerFileContentAndTogetherStayUnder64MiB) {
    orvane::testing::TempFolder folder;
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    ASSERT_TRUE(in) << "fonts-dejavu-core is needed";
    const std::string font{std::istreambuf_iterator<char>(in), {}};
    // A font file padded to 30 MiB (the font's tables are found by their offsets), and two
    // other files of 22 MiB each, different in their padding.
    const size_t mib = size_t{1} << 20;
    // The padding goes after the font, whose bytes stay in front unchanged. A different fill gives
    // different content and so a different registered name; with one fill for all, the three 22
    // MiB files would count once.
    auto padded = [&](size_t size, char fill) {
        std::vector<std::uint8_t> bytes(font.begin(), font.end());
        bytes.resize(size, static_cast<std::uint8_t>(fill));
        return bytes;
    };
    folder.write("assets/big.ttf", padded(30 * mib, 'a'));
    folder.write("assets/b.ttf", padded(22 * mib, 'b'));
    folder.write("assets/c.ttf", padded(22 * mib, 'c'));
    folder.write("assets/d.ttf", padded(22 * mib, 'd'));

    Json aliases = Json::object();
    // One file under a hundred names: counted per name, 100 * 30 MiB would be far over the limit;
    // counted once, 30 MiB is within it.
    for (int i = 0; i < 100; ++i) aliases["name" + std::to_string(i)] = "assets/big.ttf";
    // The text uses the last of the names, which is only an alias: the file was read for an
    // earlier one.
    const Json atTheLimit = {
        {"fonts", aliases},
        {"layers", {{{"type", "text"}, {"text", "Aliases"}, {"font", "name99"}}}}};
    EXPECT_EQ(inLimitedChild(
                  [&] { return loadAndDraw(projectWithGui(atTheLimit.dump(), folder.path())); }),
              "drawn");

    // b and c come to 44 MiB and pass; d would make 66, so the error stands at d.
    const Json over = {
        {"fonts", {{"b", "assets/b.ttf"}, {"c", "assets/c.ttf"}, {"d", "assets/d.ttf"}}},
        {"layers", Json::array()}};
    EXPECT_EQ(
        inLimitedChild([&] { return loadAndDraw(projectWithGui(over.dump(), folder.path())); }),
        "$.gui.fonts.d: the layout's fonts come to more than 64 MiB (at most 64 MiB of font "
        "files in all)");
}

TEST(LayoutLimits, ALoadThatRunsOutOfMemoryIsALayoutError) {
    if (kSanitized) GTEST_SKIP() << "the sanitizers' allocators do not honour an address limit";
    // A font file of 24 MiB, which the load reads whole.
    orvane::testing::TempFolder folder;
    // The bytes are no font and need not be: the read of 24 MiB must fail first, with only 4 MiB
    // of room.
    folder.write("assets/big.ttf", std::vector<std::uint8_t>(size_t{24} << 20, 1));
    const Project project = projectWithGui(
        R"({"fonts": {"big": "assets/big.ttf"}, "layers": [{"type": "rect"}]})", folder.path());
    // No address limit from inLimitedChild, because the child sets its own, tighter one once the
    // Gui exists.
    const std::string outcome = inLimitedChild(
        [&] {
            RecordingHost host;
            Gui gui(host);
            // Room for little more than what the process holds already.
            long pages = 0;
            std::ifstream("/proc/self/statm") >> pages;
            // The first number in statm is the process's total size in pages; times the page size
            // this gives bytes, 50 000 pages of 4096 being 204 800 000.
            const rlim_t now = static_cast<rlim_t>(pages) * static_cast<rlim_t>(getpagesize());
            const rlimit as{now + (rlim_t{4} << 20), now + (rlim_t{4} << 20)};
            setrlimit(RLIMIT_AS, &as);
            try {
                // The load turns std::bad_alloc into a ProjectError after putting the old state
                // back, so the handler below sees an ordinary layout error.
                gui.load(project);
                return std::string("loaded");
            } catch (const ProjectError& e) {
                return std::string(e.what());
            }
        },
        RLIM_INFINITY);
    EXPECT_EQ(outcome, "$.gui: the layout needs more memory than is available");
}

TEST(LayoutLimits, ATextAtTheLimitDrawsInItsPlaceAndThePanelStaysAsItWas) {
    RecordingHost host;
    Gui gui(host);
    // 4096 bytes on one line from x 10: most of it lies beyond the right edge.
    const uint32_t* px = drawLayers(
        gui, R"([{"type": "text", "text": ")" + std::string(4096, 'H') +
                 R"(", "x": 10, "y": 10, "w": 64, "h": 64, "align": "left", "color": "#ffffff"}])");
    ASSERT_NE(px, nullptr);
    // inside counts the rows y 10 to 73 over the full width, since the line may run on past its
    // own box of 64; a lit pixel in another row would mean that the text had wrapped or spilled.
    int inside = 0, outside = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            ((y >= 10 && y < 74) ? inside : outside) += (px[y * 100 + x] & 0xff) > 128;
    EXPECT_GT(inside, 300);
    EXPECT_EQ(outside, 0);
}

// clang-format off
TEST(LayoutValueTypes, ArrayElementsOfTheWrongTypeFailAtTheirPath) {
    // Each row has one wrong element beside right ones (null, a string, an object or an array);
    // only angle 40 is no array at all. The error gives the path of the whole value, not the index
    // of the element.
    const struct {
        const char* gui;
        const char* error;
    } cases[] = {
        {R"({"layers": [{"type": "rect", "anchor": [0.5, null]}]})",
         "$.gui.layers[0].anchor: must be [x, y] in 0..1 of the layer box"},
        {R"({"layers": [{"type": "group", "content": ["100", 50]}]})",
         "$.gui.layers[0].content: must be [width, height] of the group's content"},
        {R"({"layers": [{"type": "meter", "source": "out.peak", "range": [-60, "0"]}]})",
         "$.gui.layers[0].range: must be [low, high]"},
        {R"({"layers": [{"type": "rect", "bind": {"opacity": {"meter": "out.peak", "range": [0, {}]}}}]})",
         "$.gui.layers[0].bind.opacity.range: must be [low, high]"},
        {R"({"layers": [{"type": "meter", "source": "out.peak", "style": {"kind": "needle", "needle": {"type": "rect"}, "angle": [-50, "50"]}}]})",
         "$.gui.layers[0].style.angle: must be [start, end] in degrees"},
        {R"({"layers": [{"type": "meter", "source": "out.peak", "style": {"kind": "needle", "needle": {"type": "rect"}, "angle": 40}}]})",
         "$.gui.layers[0].style.angle: must be [start, end] in degrees"},
        {R"({"layers": [{"type": "knob", "param": "gain", "style": {"angle": [-135, [1]]}}]})",
         "$.gui.layers[0].style.angle: must be [start, end] in degrees"},
        {R"({"layers": [{"type": "rect", "fill": {"stops": [[0, "#000"], [1, "#fff"]], "linear": [0, 0, "1", 0]}}]})",
         "$.gui.layers[0].fill.linear: must be [x1, y1, x2, y2] in 0..1 of the layer box"},
        {R"({"layers": [{"type": "rect", "fill": {"stops": [[0, "#000"], [1, "#fff"]], "radial": [0.5, 0.5, null]}}]})",
         "$.gui.layers[0].fill.radial: must be [cx, cy, r] in 0..1 of the layer box"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gui);
        RecordingHost host;
        // Needed by the meter, bind and knob rows, so that the wrong element is what fails there.
        host.addParam(makeParam("gain"));
        host.addMeter("out.peak", 0.5f);
        Gui gui(host);
        EXPECT_EQ(errorOf([&] { gui.load(projectWithGui(c.gui)); }), c.error);
    }
}
// clang-format on

}  // namespace
}  // namespace orvane::gui
