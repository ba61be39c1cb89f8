// Hostile SVG documents are refused quickly and without a large allocation, on every platform
// (this program runs natively and under wine).
// The probe canvas first: windows.h defines "near" as a macro.
#include "gui/vg/testing/probe_canvas.h"
// then the rest
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

#ifdef _WIN32
#include <windows.h>
// windows.h first.
#include <psapi.h>
#else
#include <sys/resource.h>
#endif

namespace tvg::testing {
namespace {

// The process's peak memory so far, in KiB.
long peakKiB() {
#ifdef _WIN32
    // PeakWorkingSetSize is in bytes, so it is divided by 1024 to give KiB. A failed query reads
    // as 0.
    PROCESS_MEMORY_COUNTERS counters{};
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters))) return 0;
    return static_cast<long>(counters.PeakWorkingSetSize / 1024);
#else
    // On Linux ru_maxrss is already in KiB, so it is returned as it is.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
#endif
}

// The whole length is reserved first, so a document of a million elements is built without
// regrowing the string.
std::string repeated(const std::string& s, int times) {
    std::string out;
    out.reserve(s.size() * static_cast<size_t>(times));
    for (int i = 0; i < times; ++i) out += s;
    return out;
}

#if defined(ORVANE_SANITIZED)
// The sanitizers run several times slower, and their allocators hold on to freed memory.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// The root element is left open: a case appends its content and then the closing tag.
const std::string kOpen =
    "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
    "width='100' height='100'>";

class HostileSvg : public EngineTest {};

TEST_F(HostileSvg, IsRefusedWithinASecondAnd64MiB) {
    // Entity a is three letters, and each of the nine entities b to j holds ten references to the
    // one before it. Expanding &j; in full would give 10^9 copies of a, about 3 GB of text, from a
    // document well under 1 KiB.
    std::string laughs = "<!DOCTYPE svg [<!ENTITY a 'lol'>";
    for (char c = 'b'; c <= 'j'; ++c) {
        const std::string prev(1, static_cast<char>(c - 1));
        laughs += std::string("<!ENTITY ") + c + " '" + repeated("&" + prev + ";", 10) + "'>";
    }
    laughs += "]>" + kOpen + "<text>&j;</text></svg>";
    const struct Case {
        const char* what;
        std::string svg;
    } cases[] = {
        {"an entity bomb", laughs},
        {"an external entity", "<!DOCTYPE svg [<!ENTITY x SYSTEM 'file:///etc/passwd'>]>" + kOpen +
                                   "<text>&x;</text></svg>"},
        {"an image from a file URL", kOpen + "<image xlink:href='file:///etc/passwd'/></svg>"},
        {"an image from the network", kOpen + "<image href='http://127.0.0.1/a.png'/></svg>"},
        {"a use of another file", kOpen + "<use href='other.svg#a'/></svg>"},
        {"groups nested 100000 deep",
         kOpen + repeated("<g>", 100000) + repeated("</g>", 100000) + "</svg>"},
        {"huge coordinates", kOpen + "<rect width='1e30' height='1e30'/></svg>"},
        {"a path to x = 1e9", kOpen + "<path d='M0 0L1e9 0' stroke='red'/></svg>"},
        {"10^6 elements", kOpen + repeated("<rect width='1' height='1'/>", 1000000) + "</svg>"},
        {"uses fanning out 10^8 times",
         kOpen + "<defs><rect id='r0' width='1' height='1'/>" +
             [] {
                 // r0 is one rect and each level holds ten uses of the level below, so r1 stands
                 // for 10 rects, r2 for 100 and r8 for 10^8.
                 std::string s;
                 for (int level = 1; level <= 8; ++level)
                     s += "<g id='r" + std::to_string(level) + "'>" +
                          repeated("<use href='#r" + std::to_string(level - 1) + "'/>", 10) +
                          "</g>";
                 return s;
             }() +
             "</defs><use href='#r8'/></svg>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The peak belongs to the whole process and does not fall when memory is freed. The
        // difference taken below is therefore what this load adds beyond the highest point reached
        // so far, including the building of the test documents.
        const long before = peakKiB();
        const auto start = std::chrono::steady_clock::now();
        Picture* picture = Picture::gen();
        const Result loaded =
            picture->load(c.svg.data(), static_cast<uint32_t>(c.svg.size()), "svg", "", true);
        // The clock is read before the picture is released, so the limit covers loading alone.
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        Paint::rel(picture);
        // Whichever error the loader reports is accepted. EXPECT rather than ASSERT lets the
        // remaining cases run after one fails.
        EXPECT_NE(loaded, Result::Success);
        EXPECT_LT(seconds, 1.0);
        EXPECT_LT(peakKiB() - before, 64 * 1024);
    }
}

// Style sheets that would take long to match: the document draws, within the same bounds, with
// what matching could afford.
TEST_F(HostileSvg, StyleSheetsAreMatchedWithinASecondAnd64MiB) {
    // Sixty nested groups of class p around one rect give a descendant selector many ancestors to
    // choose from.
    const std::string deep =
        repeated("<g class='p'>", 60) + "<rect width='9' height='9'/>" + repeated("</g>", 60);
    // In the first case no element is named a, so the selector fails only after its thirty .p
    // parts have found places. Trying each choice of 30 groups out of 60 would take more than
    // 10^17 attempts, so the matcher has to give up or avoid the repetition.
    const struct Case {
        const char* what;
        std::string svg;
    } cases[] = {
        {"a chain of 30 descendant combinators that fails at its far end",
         kOpen + "<style>a " + repeated(".p ", 30) + "rect{fill:red}</style>" + deep + "</svg>"},
        {"a selector of 100000 compounds",
         kOpen + "<style>" + repeated("g ", 100000) + "rect{fill:red}</style>" + deep + "</svg>"},
        {"200000 descendant rules over 2000 deep elements",
         kOpen + "<style>" + repeated("a .p rect{fill:red}", 200000) + "</style>" +
             repeated("<g class='p'>", 30) + repeated("<rect width='1' height='1'/>", 2000) +
             repeated("</g>", 30) + "</svg>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const long before = peakKiB();
        const auto start = std::chrono::steady_clock::now();
        Picture* picture = Picture::gen();
        const Result loaded =
            picture->load(c.svg.data(), static_cast<uint32_t>(c.svg.size()), "svg", "", true);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        Paint::rel(picture);
        // Unlike the documents above, these must load: costly style rules may go unapplied, but
        // they do not make the picture fail.
        EXPECT_EQ(loaded, Result::Success);
        EXPECT_LT(seconds, kSanitized ? 5.0 : 1.0);
        if (!kSanitized) {
            EXPECT_LT(peakKiB() - before, 64 * 1024);
        }
    }
}

}  // namespace
}  // namespace tvg::testing
