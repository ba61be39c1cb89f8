// orvane-snapshot as a person runs it, and its command line.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/project/project.h"
#include "engine/testing/temp_folder.h"
#include "gui/tools/snapshot_options.h"

namespace orvane::gui {
namespace {

struct PngSize {
    uint32_t width = 0, height = 0;
};

// Width and height from a PNG file's header, zero when it is not a PNG.
PngSize pngSize(const std::string& path) {
    // A missing file reads as no bytes, so it gives a zero size and fails the caller's comparison
    // instead of crashing.
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), {});
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The first 24 bytes are the signature (8), the header chunk's length and type (4 each), the
    // width and the height (4 each). That puts the width at byte 16 and the height at byte 20.
    if (b.size() < 24 || !std::equal(kSignature, kSignature + 8, b.begin())) return {};
    // PNG numbers are big-endian: 00 00 02 58 is 600. Each byte is widened before the shift, as a
    // high byte shifted by 24 would not fit an int.
    auto be = [&](size_t i) {
        return uint32_t(b[i]) << 24 | uint32_t(b[i + 1]) << 16 | uint32_t(b[i + 2]) << 8 | b[i + 3];
    };
    return {be(16), be(20)};
}

// Runs the tool through the shell and returns its exit code, or -1 when the shell did not exit
// normally, so that such an end is not taken for the tool's own failure code 1. The shell splits
// `args` at spaces, so paths in it must not contain any.
int run(const std::string& args) {
    const std::string command =
        std::string(ORVANE_SNAPSHOT_EXE) + " " + args + " 2>/dev/null >/dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Relies on the effect example being designed at 600 x 320. The runs are asserted, since without a
// picture the size checks that follow mean nothing. 123x45 does not have the design's proportions,
// which shows that --size is followed exactly.
TEST(Snapshot, WritesAPngOfTheDesignSizeOrTheAskedSize) {
    orvane::testing::TempFolder folder;
    const std::string example = std::string(ORVANE_EXAMPLES_DIR) + "/effect";
    ASSERT_EQ(run(example + " -o " + folder.file("x.png")), 0);
    const PngSize plain = pngSize(folder.file("x.png"));
    EXPECT_EQ(plain.width, 600u);
    EXPECT_EQ(plain.height, 320u);
    ASSERT_EQ(run(example + " -o " + folder.file("y.png") + " --scale 0.5"), 0);
    EXPECT_EQ(pngSize(folder.file("y.png")).width, 300u);
    ASSERT_EQ(run(example + " -o " + folder.file("z.png") + " --size 123x45"), 0);
    const PngSize sized = pngSize(folder.file("z.png"));
    EXPECT_EQ(sized.width, 123u);
    EXPECT_EQ(sized.height, 45u);
}

// One failure from each stage: a project that does not exist, a command line without an output,
// and an output in a folder that was never made.
TEST(Snapshot, FailuresExitWithOne) {
    orvane::testing::TempFolder folder;
    EXPECT_EQ(run(folder.file("missing") + " -o " + folder.file("x.png")), 1);
    EXPECT_EQ(run(std::string(ORVANE_EXAMPLES_DIR) + "/effect"), 1) << "no output";
    EXPECT_EQ(run(std::string(ORVANE_EXAMPLES_DIR) + "/effect -o " + folder.file("no/such/x.png")),
              1);
    // The output named in the first run: loading failed before anything could be written there.
    EXPECT_FALSE(std::ifstream(folder.file("x.png")).good());
}

// Goes through --scale because the parser itself refuses a --size this large, and the render would
// never be reached. 2000 x 60 at scale 16 asks for 32000 x 960, where only the width is over the
// limit.
TEST(Snapshot, SaysWhyAFrameCannotBeRendered) {
    orvane::testing::TempFolder folder;
    std::ifstream in(std::string(ORVANE_EXAMPLES_DIR) + "/effect/project.json");
    orvane::Json project = orvane::Json::parse(in, nullptr, true, true);
    // Keeps the rest of the example, so the project still loads, and swaps in a layout without
    // layers where nothing but the size matters.
    project["gui"] = {{"size", {2000, 60}}, {"layers", orvane::Json::array()}};
    const std::string text = project.dump();
    folder.write("wide/project.json", std::vector<std::uint8_t>(text.begin(), text.end()));
    const std::string errors = folder.file("errors.txt");
    // Does not use run(), which throws the error output away.
    const std::string command = std::string(ORVANE_SNAPSHOT_EXE) + " " + folder.file("wide") +
                                " -o " + folder.file("w.png") + " --scale 16 2>" + errors +
                                " >/dev/null";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    std::ifstream said(errors);
    // Compares the complete output, which also proves that no usage text follows a failed render.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(said), {}),
              "cannot render 32000 x 960 pixels: a side may be at most 16384 pixels\n");
}

TEST(SnapshotOptions, RefusesBadValues) {
    // Each row has one thing wrong: a missing output, project or value, a scale or size that is
    // malformed or out of range, a second project, or an unknown option.
    const std::vector<std::vector<std::string>> bad = {{"p"},
                                                       {"-o", "x.png"},
                                                       {"p", "-o"},
                                                       {"p", "-o", "x", "--scale", "0"},
                                                       {"p", "-o", "x", "--scale", "abc"},
                                                       {"p", "-o", "x", "--size", "10x"},
                                                       {"p", "-o", "x", "--size", "0x10"},
                                                       {"p", "-o", "x", "--size", "99999x10"},
                                                       {"p", "q", "-o", "x"},
                                                       {"p", "-o", "x", "--bogus"}};
    for (const auto& args : bad) EXPECT_THROW(parseSnapshotOptions(args), std::invalid_argument);
    // The line break in the overlay text must come through unchanged.
    const SnapshotOptions o = parseSnapshotOptions(
        {"p", "-o", "x.png", "--size", "30x20", "--overlay", "a\nb", "--badge", "LIVE"});
    EXPECT_EQ(o.width, 30);
    EXPECT_EQ(o.height, 20);
    EXPECT_EQ(o.overlay, "a\nb");
    EXPECT_EQ(o.badge, "LIVE");
    // The option is the last word, so there is nothing left to take as its value.
    EXPECT_THROW(parseSnapshotOptions({"p", "-o", "x", "--badge"}), std::invalid_argument);
}

}  // namespace
}  // namespace orvane::gui
