/*
 * Holds the vector copy and peak passes against plain one-sample loops. The main tests plant one
 * special bit pattern at each position of a sine in turn, over many lengths, so that it meets the
 * groups of eight, the group of four and the padded remainder. Copied samples are compared as
 * bits, peaks as values, which works because a peak is never NaN. The stereo forms are compared
 * with one call per channel, and the finite-only scan must also leave the peaks alone when it
 * refuses.
 */
#include "engine/dsp/sample_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace orvane::dsp {
namespace {

// Sample bit patterns: what the copy keeps and what it reads as +0.
struct Special {
    const char* name;
    std::uint32_t bits;
    bool finite;
};
// A pattern is not finite when all bits of 0x7f800000 are set. The largest float, 0x7f7fffff, lies
// just one below +inf and must be kept, so the two together pin the edge of the test.
const Special kSpecials[] = {
    {"+inf", 0x7f800000u, false},        {"-inf", 0xff800000u, false},
    {"quiet NaN", 0x7fc00000u, false},   {"negative NaN", 0xffc00000u, false},
    {"NaN payload", 0x7fc12345u, false}, {"signalling NaN", 0x7f800001u, false},
    {"-0", 0x80000000u, true},           {"denormal", 0x00000001u, true},
    {"-denormal", 0x807fffffu, true},    {"largest", 0x7f7fffffu, true},
    {"-largest", 0xff7fffffu, true},     {"-1.5", 0xbfc00000u, true},
};

// Lengths around the groups of eight, and the engine's run of 32.
const int kLengths[] = {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33};

// A sine and not a straight line: values of both signs within the scale's magnitude, starting at
// 0. A negative scale flips the signs.
std::vector<float> ramp(int frames, float scale) {
    std::vector<float> x(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) x[static_cast<size_t>(i)] = scale * std::sin(0.7f * i);
    return x;
}

// Comparing floats with == would take -0 for +0 and find a NaN unequal to its own copy; bits tell
// both apart correctly.
std::uint32_t bitsOf(float x) { return std::bit_cast<std::uint32_t>(x); }

// The plain loops the passes must match.
float plainPeak(const std::vector<float>& x, bool scrubbed) {
    float m = 0.0f;
    for (float v : x) {
        const float a = scrubbed && !std::isfinite(v) ? 0.0f : std::fabs(v);
        // A NaN fails the comparison and leaves m as it is, while an unscrubbed infinity wins:
        // 0.25, NaN, -0.5 give 0.5.
        m = a > m ? a : m;
    }
    return m;
}

TEST(SampleScan, CopyFiniteReadsEveryNonFiniteSampleAsPlusZeroAndKeepsTheRestBitForBit) {
    for (int frames : kLengths) {
        for (const Special& sp : kSpecials) {
            // Length 15, for instance, splits into 8 + 4 + 3, so positions 0 to 7, 8 to 11 and 12
            // to 14 take three different paths through the pass.
            for (int at = 0; at < frames; ++at) {
                std::vector<float> src = ramp(frames, 0.5f);
                src[static_cast<size_t>(at)] = std::bit_cast<float>(sp.bits);
                const std::string where = std::string(sp.name) + " at " + std::to_string(at) +
                                          " of " + std::to_string(frames);
                std::vector<float> dst(static_cast<size_t>(frames), 9.0f);
                PeakLanes peak;
                copyFinite(dst.data(), src.data(), frames, peak);
                // Covers the overload without a peak as well as a destination equal to the source.
                std::vector<float> inPlace = src;
                copyFinite(inPlace.data(), inPlace.data(), frames);
                for (int i = 0; i < frames; ++i) {
                    const std::uint32_t want =
                        i == at && !sp.finite ? 0u : bitsOf(src[static_cast<size_t>(i)]);
                    ASSERT_EQ(bitsOf(dst[static_cast<size_t>(i)]), want)
                        << where << ", frame " << i;
                    ASSERT_EQ(bitsOf(inPlace[static_cast<size_t>(i)]), want)
                        << where << ", in place, frame " << i;
                }
                ASSERT_EQ(peak.value(), plainPeak(src, true)) << where;
            }
        }
    }
    std::vector<float> zeros(5, 3.0f);
    copyFinite(zeros.data(), nullptr, 5);
    EXPECT_EQ(zeros, std::vector<float>(5, 0.0f)) << "a missing source is silence";
}

TEST(SampleScan, CopyRaisingPeakCopiesEveryBitAndIgnoresOnlyNotANumber) {
    for (int frames : kLengths) {
        for (const Special& sp : kSpecials) {
            for (int at = 0; at < frames; ++at) {
                std::vector<float> src = ramp(frames, 0.25f);
                src[static_cast<size_t>(at)] = std::bit_cast<float>(sp.bits);
                const std::string where = std::string(sp.name) + " at " + std::to_string(at);
                std::vector<float> dst(static_cast<size_t>(frames), 9.0f);
                PeakLanes copied, scanned;
                copyRaisingPeak(dst.data(), src.data(), frames, copied);
                raisePeak(scanned, src.data(), frames);
                // Includes the NaN patterns, whose payloads must arrive unchanged because this
                // copy does not scrub.
                for (int i = 0; i < frames; ++i)
                    ASSERT_EQ(bitsOf(dst[static_cast<size_t>(i)]),
                              bitsOf(src[static_cast<size_t>(i)]))
                        << where << ", frame " << i;
                // Unscrubbed, so an infinity anywhere makes the expected peak infinite, while a
                // NaN leaves the peak of the other samples.
                const float want = plainPeak(src, false);
                ASSERT_EQ(copied.value(), want) << where;
                ASSERT_EQ(scanned.value(), want) << where;
            }
        }
    }
}

// The stereo forms do what one call per channel does, the peaks kept apart.
TEST(SampleScan, StereoFormsMatchOneCallPerChannel) {
    for (int frames : kLengths) {
        std::vector<float> l = ramp(frames, 0.5f), r = ramp(frames, -2.0f);
        l[static_cast<size_t>(frames / 2)] = std::bit_cast<float>(0x7fc00000u);
        // In the last frame, so it falls into the padded part at lengths such as 3 or 33.
        // Unscrubbed, the right peak becomes infinite while the left one ignores its NaN, which
        // would expose mixed-up channels.
        r[static_cast<size_t>(frames - 1)] = std::bit_cast<float>(0xff800000u);
        const float* src[2] = {l.data(), r.data()};
        for (const bool scrub : {true, false}) {
            std::vector<float> ol(static_cast<size_t>(frames)), orr(ol.size());
            std::vector<float> sl(ol.size()), sr(ol.size());
            float* dst[2] = {ol.data(), orr.data()};
            PeakLanes pl, pr, ql, qr;
            if (scrub) {
                copyFinite(dst, src, frames, pl, pr);
                copyFinite(sl.data(), l.data(), frames, ql);
                copyFinite(sr.data(), r.data(), frames, qr);
            } else {
                copyRaisingPeak(dst, src, frames, pl, pr);
                copyRaisingPeak(sl.data(), l.data(), frames, ql);
                copyRaisingPeak(sr.data(), r.data(), frames, qr);
            }
            for (int i = 0; i < frames; ++i) {
                const size_t k = static_cast<size_t>(i);
                ASSERT_EQ(bitsOf(ol[k]), bitsOf(sl[k])) << frames << " frames, left " << i;
                ASSERT_EQ(bitsOf(orr[k]), bitsOf(sr[k])) << frames << " frames, right " << i;
            }
            EXPECT_EQ(pl.value(), ql.value()) << frames << (scrub ? " scrubbed" : " copied");
            EXPECT_EQ(pr.value(), qr.value()) << frames << (scrub ? " scrubbed" : " copied");
        }
        // Raising the peaks without a copy.
        PeakLanes pl, pr, ql, qr;
        raisePeak(pl, pr, src, frames);
        raisePeak(ql, l.data(), frames);
        raisePeak(qr, r.data(), frames);
        EXPECT_EQ(pl.value(), ql.value()) << frames << " raised";
        EXPECT_EQ(pr.value(), qr.value()) << frames << " raised";
        // Ties the single-channel result to the plain loop, since two passes agreeing with each
        // other could share an error.
        EXPECT_EQ(ql.value(), plainPeak(l, false)) << frames << " raised";
    }
    // A missing channel is silence, and raises nothing.
    std::vector<float> l = {0.5f, -0.75f, 0.25f}, out1(3, 9.0f), out2(3, 9.0f);
    const float* src[2] = {l.data(), nullptr};
    float* dst[2] = {out1.data(), out2.data()};
    PeakLanes pl, pr;
    // With one source null the stereo copy falls back to a call per channel, and the null side is
    // filled with zeros without touching its peak.
    copyFinite(dst, src, 3, pl, pr);
    EXPECT_EQ(out1, l);
    EXPECT_EQ(out2, std::vector<float>(3, 0.0f));
    EXPECT_EQ(pl.value(), 0.75f);
    EXPECT_EQ(pr.value(), 0.0f);
}

// The read-only scan raises the peaks as the copy does when every sample is
// finite, and neither raises them nor answers true when any sample is not.
TEST(SampleScan, RaisePeakIfFiniteScansWithoutCopying) {
    for (int frames : kLengths) {
        const std::vector<float> l = ramp(frames, 0.5f), r = ramp(frames, -2.0f);
        {
            const float* src[2] = {l.data(), r.data()};
            PeakLanes pl, pr;
            // Stands for a peak from an earlier run, which a scan may raise but not lower. At
            // length 1 the only sample is 0, so 0.25 must survive.
            pl.lanes[1] = 0.25f;
            ASSERT_TRUE(raisePeakIfFinite(src, frames, pl, pr)) << frames;
            EXPECT_EQ(pl.value(), std::max(plainPeak(l, false), 0.25f)) << frames;
            EXPECT_EQ(pr.value(), plainPeak(r, false)) << frames;
        }
        for (const Special& sp : kSpecials) {
            for (int at = 0; at < frames; ++at) {
                for (const int side : {0, 1}) {
                    std::vector<float> pl2 = l, pr2 = r;
                    (side ? pr2 : pl2)[static_cast<size_t>(at)] = std::bit_cast<float>(sp.bits);
                    const float* src[2] = {pl2.data(), pr2.data()};
                    PeakLanes a, b;
                    // An earlier peak that must still read 0.125 after a refusal, even if larger
                    // finite samples came before the bad one.
                    a.lanes[2] = 0.125f;
                    const bool finite = raisePeakIfFinite(src, frames, a, b);
                    const std::string where = std::string(sp.name) + " at " + std::to_string(at) +
                                              " of " + std::to_string(frames);
                    // The largest float must still answer true: the other magnitudes, at most 2,
                    // are too small to move a sum of that size, so it rounds back and does not
                    // overflow.
                    ASSERT_EQ(finite, sp.finite) << where;
                    if (!finite) {
                        EXPECT_EQ(a.value(), 0.125f) << where;
                        EXPECT_EQ(b.value(), 0.0f) << where;
                    }
                }
            }
        }
    }
}

// Runs of any lengths raise one peak; `clear` starts a new one.
TEST(SampleScan, PeakLanesHoldTheLargestOfEveryRunUntilCleared) {
    const std::vector<float> x = ramp(70, 1.0f);
    // Runs of 1 use the padded part alone, 6 the group of four and a part, 13 all three paths, and
    // 32 groups of eight until a last run of 6.
    for (const int split : {1, 6, 13, 32}) {
        PeakLanes peak;
        for (int s = 0; s < 70; s += split) raisePeak(peak, x.data() + s, std::min(split, 70 - s));
        EXPECT_EQ(peak.value(), plainPeak(x, false)) << "runs of " << split;
        peak.clear();
        EXPECT_EQ(peak.value(), 0.0f);
        // All smaller than the peak before the clear, so a lane left uncleared would show; the
        // answer 0.25 comes from the negative sample.
        const float small[3] = {0.125f, -0.25f, 0.0f};
        raisePeak(peak, small, 3);
        EXPECT_EQ(peak.value(), 0.25f) << "runs of " << split << ", after clear";
    }
}

}  // namespace
}  // namespace orvane::dsp
