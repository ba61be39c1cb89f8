/*
 * Feeds small SVG documents, built as strings, to the check and compares acceptance with what each
 * case expects. The SvgFiles tests add a folder on disk and cover references: what may be read,
 * what comes back inlined, and how much memory a refusal takes. Some of them go through
 * Picture::load, so that the check is also exercised where documents are really loaded. The last
 * test needs no files and covers drawing cost and forbidden constructs.
 */
#include "gui/vg/svg_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "gui/vg/testing/image_fixtures.h"
#include "gui/vg/testing/probe_canvas.h"
#include "gui/vg/vector_graphics.h"

namespace tvg {
namespace {

using testing::base64;
using testing::declaredPng;
using testing::twoColourPng;

// Left open: each document appends its content and the closing tag. The xlink prefix must be
// declared here for xlink:href to be a namespaced attribute.
const std::string kSvgOpen =
    R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )"
    R"(width="20" height="20">)";

// The href goes in unescaped, so a case can pass character references or an entity for the parser
// to resolve.
std::string svgWithImage(const std::string& href) {
    return kSvgOpen + R"(<image xlink:href=")" + href + R"(" width="20" height="20"/></svg>)";
}

// Refusal becomes an empty string. Accepted markup holds at least its root element, so the two
// cannot be confused.
std::string checked(const std::string& svg, const std::string& dir) {
    const auto out =
        detail::checkedSvg(reinterpret_cast<const uint8_t*>(svg.data()), svg.size(), dir);
    return out ? *out : std::string();
}

// A folder of files that SVG documents name: a small PNG, a PNG that declares 16500 x 16500
// pixels, SVG files that show images, a named pipe and a link to a file outside.
class SvgFiles : public testing::EngineTest {
protected:
    // The folders come first, since writing a file does not create its parent. outside.png lies
    // beside the project folder, where both "../outside.png" and the link lead.
    SvgFiles() {
        std::filesystem::create_directories(dir_ / "sub");
        write("small.png", twoColourPng(2, 2));
        write("big.png", declaredPng(16500, 16500));
        write("shows-big.svg", svgWithImage("big.png"));
        write("sub/shows-small.svg", svgWithImage("../small.png"));
        write("self.svg", svgWithImage("self.svg"));
        write(dir_.parent_path() / "outside.png", twoColourPng(2, 2));
        // Nothing ever writes to the pipe, so a plain blocking open for reading would hang the
        // test instead of failing it.
        mkfifo((dir_ / "pipe.png").c_str(), 0600);
        std::filesystem::create_symlink(dir_.parent_path() / "outside.png", dir_ / "link.png");
    }

    // The temporary stream closes at the end of the statement, so the file is complete on return.
    // Binary mode keeps the PNG bytes unchanged.
    void write(const std::filesystem::path& name, const std::string& bytes) {
        std::ofstream(name.is_absolute() ? name : dir_ / name, std::ios::binary) << bytes;
    }

    // Must stay declared before dir_, which is initialised from it; members are built in
    // declaration order, ahead of the constructor body that fills the folder.
    testing::TestFolder folder_;
    const std::filesystem::path dir_ = folder_.path() / "project";
};

TEST_F(SvgFiles, EveryWayOfNamingAnOversizedImageIsRefusedWithoutDecodingIt) {
    // At four bytes a pixel, 16500 x 16500 would decode to 1,089,000,000 bytes, about 1 GiB, so
    // any decoding shows plainly against the 32 MiB allowed below.
    const std::string big = declaredPng(16500, 16500);
    const std::string bigData = "data:image/png;base64," + base64(big);
    struct Case {
        const char* what;
        std::string svg;
    } cases[] = {
        {"a data: URL", svgWithImage(bigData)},
        {"a data: URL spelled with a character reference",
         svgWithImage("&#100;ata:image/png;base64," + base64(big))},
        {"a gzip-compressed document", testing::gzipped(svgWithImage(bigData))},
        {"another SVG file that names it", svgWithImage("shows-big.svg")},
        {"an entity", R"(<!DOCTYPE svg [<!ENTITY u ")" + bigData + R"(">]>)" + svgWithImage("&u;")},
        {"a percent-encoded file name", svgWithImage("big%2Epng")},
        {"an SVG data: URL holding it",
         svgWithImage("data:image/svg+xml;base64," + base64(svgWithImage(bigData)))},
        {"a percent-encoded data: URL whose header mentions svg",
         svgWithImage("data:image/png;svg," + testing::percentEncoded(big))},
        {"a file: URL", svgWithImage("file://" + (dir_ / "big.png").string())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own process, so its peak memory is not hidden by an earlier case. The
        // lambda's result is the exit code: 1 when the picture loaded, 0 when it was refused.
        const testing::ChildRun run = testing::runInChild([&] {
            Picture* p = Picture::gen();
            const Result r = p->load(c.svg.data(), static_cast<uint32_t>(c.svg.size()), "svg",
                                     dir_.c_str(), true);
            Paint::rel(p);
            return r == Result::Success ? 1 : 0;
        });
        EXPECT_EQ(run.exitCode, 0) << "refused";
        EXPECT_LT(run.peakKiB, 32 * 1024) << "peak memory above an idle child, KiB";
    }
}

// The accepted subfolder case reaches "../small.png" from "sub", which still lies inside the
// project. self.svg is read again at each level until the nesting limit refuses it.
TEST_F(SvgFiles, ReferencedFilesFollowTheResourceFileRule) {
    struct Case {
        const char* what;
        std::string href;
        bool accepted;
    } cases[] = {
        {"a file in the folder", "small.png", true},
        {"a file in a subfolder naming one beside it", "sub/shows-small.svg", true},
        {"a named pipe", "pipe.png", false},
        {"a name leading outside", "../outside.png", false},
        {"a link leading outside", "link.png", false},
        {"an absolute name", (dir_.parent_path() / "outside.png").string(), false},
        {"a missing file", "missing.png", false},
        {"an SVG that names itself", "self.svg", false},
        {"an http: URL", "http://example.com/small.png", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(!checked(svgWithImage(c.href), dir_.string()).empty(), c.accepted);
    }
}

TEST_F(SvgFiles, CheckedMarkupCarriesItsImagesInlineAndDrawsThem) {
    // The output must contain the data: URL and no longer the file name, since a name left behind
    // would mean a file still to be opened.
    const std::string out = checked(svgWithImage("small.png"), dir_.string());
    EXPECT_NE(out.find("data:image/png;base64,"), std::string::npos);
    EXPECT_EQ(out.find("small.png"), std::string::npos);
    // Without a folder a file reference is left out; the document still loads.
    EXPECT_FALSE(checked(svgWithImage("small.png"), "").empty());

    testing::ProbeCanvas pc(20, 20);
    Picture* p = Picture::gen();
    // Takes the longest route in one go: gzip, then an SVG image in a subfolder, then a PNG named
    // relative to that subfolder.
    const std::string svg = testing::gzipped(svgWithImage("sub/shows-small.svg"));
    ASSERT_EQ(p->load(svg.data(), static_cast<uint32_t>(svg.size()), "svg", dir_.c_str(), true),
              Result::Success);
    pc.add(p);
    pc.draw();
    // The picture fills the 20 x 20 canvas, red on the left and blue on the right. The samples at
    // x = 4 and x = 15 keep away from the middle, where scaling may blend the colours.
    EXPECT_TRUE(testing::near(pc.at(4, 10), {255, 0, 0, 255}, 8));
    EXPECT_TRUE(testing::near(pc.at(15, 10), {0, 0, 255, 255}, 8));
}

std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

// n levels of groups, each level using the one below `fan` times.
std::string useFanOut(int levels, int fan) {
    // Three levels of ten weigh 21, 221 and 2221 elements, since each level is 1 + 10 x (1 + the
    // level below). With the last use and the root that makes 2223, under the limit of 5000. A fan
    // of 20 gives 16841 for the third level alone.
    std::string svg = kSvgOpen + R"(<defs><rect id="l0" width="1" height="1"/>)";
    for (int l = 1; l <= levels; ++l) {
        svg += "<g id=\"l" + std::to_string(l) + "\">";
        for (int i = 0; i < fan; ++i)
            svg += "<use xlink:href=\"#l" + std::to_string(l - 1) + "\"/>";
        svg += "</g>";
    }
    return svg + "</defs><use xlink:href=\"#l" + std::to_string(levels) + "\"/></svg>";
}

// A 100 x 100 square with dashes of 1 (400 of them), drawn `times` times.
std::string dashedSquareUsed(int times) {
    std::string svg = kSvgOpen +
                      R"(<defs><rect id="d" width="100" height="100" style="stroke-dasharray:1"/>)"
                      R"(</defs>)";
    // Each use adds 400 dashes: ten make 4000 and a thousand make 400000, against a limit of
    // 50000. A thousand uses are only 2001 elements, so it is the dashes that refuse the document.
    for (int i = 0; i < times; ++i) svg += R"(<use xlink:href="#d"/>)";
    return svg + "</svg>";
}

TEST(SvgCheck, DocumentsThatWouldDrawForTooLongAreRefused) {
    // The masks show both sides of the element limit. A mask of 100 rectangles weighs 101, so 40
    // masked groups come to 40 x 102 + 1 = 4081 and pass, while 1000 groups do not. Documents
    // containing a bracket followed by a quote use the x delimiter, because that pair would end a
    // plain raw string.
    struct Case {
        const char* what;
        std::string svg;
        bool accepted;
    } cases[] = {
        {"3 levels of 10 uses", useFanOut(3, 10), true},
        {"8 levels of 10 uses", useFanOut(8, 10), false},
        {"3 levels of 20 uses", useFanOut(3, 20), false},
        {"a mask used by 40 masked groups of 100",
         kSvgOpen + R"(<defs><mask id="m">)" + repeated(R"(<rect width="1" height="1"/>)", 100) +
             "</mask></defs>" + repeated(R"x(<g mask="url(#m)"/>)x", 40) + "</svg>",
         true},
        {"a mask used by 1000 masked groups of 100",
         kSvgOpen + R"(<defs><mask id="m">)" + repeated(R"(<rect width="1" height="1"/>)", 100) +
             "</mask></defs>" + repeated(R"x(<g style="mask: url(#m)"/>)x", 1000) + "</svg>",
         false},
        {"a marker of 100 at 1000 vertices",
         kSvgOpen + R"(<marker id="k">)" + repeated(R"(<circle r="1"/>)", 100) +
             R"x(</marker><polyline marker-mid="url(#k)" points=")x" + repeated("1 1 ", 1000) +
             R"("/></svg>)",
         false},
        {"a use of its own group", kSvgOpen + R"(<g id="g"><use xlink:href="#g"/></g></svg>)",
         false},
        {"a dashed line of 2000 dashes",
         kSvgOpen + R"(<line x2="2000" y2="0" stroke="red" stroke-dasharray="0.5 0.5"/></svg>)",
         true},
        {"a dashed path of 10^6 dashes",
         kSvgOpen + R"(<path d="M0 0h500000" stroke="red" stroke-dasharray="0.5,0.5"/></svg>)",
         false},
        {"dashes set in a style sheet",
         kSvgOpen +
             R"(<style>path { stroke-dasharray: 0.5 0.5 }</style><path d="M0 0h500000"/></svg>)",
         false},
        {"a dashed square used 10 times", dashedSquareUsed(10), true},
        {"a dashed square used 1000 times", dashedSquareUsed(1000), false},
        {"a line to x = 1e9", kSvgOpen + R"(<line x2="1e9" stroke="red"/></svg>)", false},
        {"a rectangle of 1e30", kSvgOpen + R"(<rect width="1e30" height="1e30"/></svg>)", false},
        {"a style sheet importing a file", kSvgOpen + R"(<style>@import url(x.css);</style></svg>)",
         false},
        {"a style with an escape", kSvgOpen + R"x(<rect style="fill: \75 rl(x.svg#p)"/></svg>)x",
         false},
        {"a fill from another file", kSvgOpen + R"x(<rect fill="url(x.svg#p)"/></svg>)x", false},
        {"a fill from this file", kSvgOpen + R"x(<rect fill="url(#p)"/></svg>)x", true},
        {"an xml-stylesheet instruction",
         R"x(<?xml-stylesheet href="x.css"?>)x" + kSvgOpen + "</svg>", false},
        {"an XInclude",
         kSvgOpen +
             R"(<xi:include xmlns:xi="http://www.w3.org/2001/XInclude" href="x.svg"/></svg>)",
         false},
        {"a morphology of radius 2",
         kSvgOpen + R"(<filter id="f"><feMorphology radius="2 1"/></filter></svg>)", true},
        {"a morphology of radius 30",
         kSvgOpen + R"(<filter id="f"><feMorphology radius="30"/></filter></svg>)", false},
        {"a convolution of order 100",
         kSvgOpen + R"(<filter id="f"><feConvolveMatrix order="100"/></filter></svg>)", false},
        {"turbulence of 1e5 octaves",
         kSvgOpen + R"(<filter id="f"><feTurbulence numOctaves="100000"/></filter></svg>)", false},
        {"a link", kSvgOpen + R"(<a xlink:href="https://example.com"><rect/></a></svg>)", true},
        {"not SVG", "<html/>", false},
        {"broken gzip", std::string("\x1f\x8b\x08\x00garbage", 12), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No folder is given, so acceptance depends on the markup alone.
        EXPECT_EQ(!checked(c.svg, "").empty(), c.accepted);
    }
}

}  // namespace
}  // namespace tvg
