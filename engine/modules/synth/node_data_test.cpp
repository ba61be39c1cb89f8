// Synth node data: user wavetables and sample zones read from a node's data, with their
// defaults, clamps and error texts, from WAV files in a temporary project folder.
#include "engine/modules/synth/node_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/dsp/math.h"
#include "engine/modules/synth/oscillators.h"
#include "engine/modules/types.h"
#include "engine/project/project.h"
#include "engine/testing/synth_runner.h"
#include "engine/testing/temp_folder.h"
#include "engine/testing/wav_bytes.h"

namespace orvane::modules::synth {
namespace {

using nlohmann::json;

constexpr int kCycle = Wavetable::kSize;

// A JSON list, and a zone object naming a file (braced JSON lists are ambiguous).
json list(std::vector<json> items) { return json(std::move(items)); }
json zoneFile(const json& name) { return json{{"file", name}}; }

// `total` samples; whole slice g of 2048 holds one cycle of harmonic harmonics[g] (a
// sine), every sample after the listed slices harmonic 300.
std::vector<float> slices(const std::vector<int>& harmonics, size_t total) {
    std::vector<float> s(total);
    for (size_t n = 0; n < total; ++n) {
        const size_t g = n / kCycle;
        // Harmonic 300 marks samples that no frame should take. The numbered slices in these tests
        // reach 146 at most, so a frame cut from the tail shows up as a wrong strongest harmonic.
        const int h = g < harmonics.size() ? harmonics[g] : 300;
        s[n] = static_cast<float>(
            std::sin(2.0 * dsp::kPi * h * static_cast<double>(n % kCycle) / kCycle));
    }
    return s;
}

// Slice g holds harmonic g + 1, for every whole slice of `total`.
std::vector<float> numberedSlices(size_t total) {
    std::vector<int> harmonics;
    // Only whole slices get a number: 10000 samples give 10000 / 2048 = 4, and samples 8192 to
    // 9999 are left to the filler harmonic.
    for (size_t g = 0; g < total / kCycle; ++g) harmonics.push_back(static_cast<int>(g) + 1);
    return slices(harmonics, total);
}

// Points into the table's own data, so it is valid only while the table lives. `frame` must be
// below table.frames; nothing here checks it.
const float* level0(const Wavetable& table, int frame) {
    return table.data.data() + static_cast<size_t>(frame) * Wavetable::kFrameStride;
}

// Amplitudes of harmonics 0 to 1024 of a frame's level 0.
std::vector<double> harmonicsOf(const Wavetable& table, int frame) {
    std::vector<std::complex<double>> bins(kCycle);
    const float* s = level0(table, frame);
    for (int k = 0; k < kCycle; ++k) bins[static_cast<size_t>(k)] = s[k];
    Wavetable::fft(bins, false);
    std::vector<double> a(kCycle / 2 + 1);
    // A sine of amplitude A leaves a magnitude of A x kCycle / 2 in its bin: 0.9 gives 921.6, and
    // 2 x 921.6 / 2048 is 0.9 again. Bins 0 and kCycle / 2 have no mirror bin, so there the result
    // is twice the true amplitude.
    for (size_t k = 0; k < a.size(); ++k) a[k] = 2.0 * std::abs(bins[k]) / kCycle;
    return a;
}

// max_element returns the first of equal maxima, so a silent frame reads as harmonic 0, which no
// test expects.
int strongestHarmonic(const Wavetable& table, int frame) {
    const std::vector<double> a = harmonicsOf(table, frame);
    return static_cast<int>(std::max_element(a.begin(), a.end()) - a.begin());
}

class NodeData : public ::testing::Test {
protected:
    // Writes a 32-bit float WAV into the project folder.
    void wav(const std::string& name, const std::vector<float>& left,
             const std::vector<float>& right = {}, std::uint32_t rate = 48000,
             std::optional<testing::WavLoop> loop = std::nullopt) {
        folder.write(name, testing::floatWav(left, right, rate, loop));
    }

    // 1000 frames without a loop, and with a loop over frames 100 to 899.
    void writeZoneFiles() {
        wav("plain.wav", std::vector<float>(1000, 0.25f));
        // WavLoop names the last looped frame, 899, while Zone::loopEnd is exclusive, so the tests
        // expect 900. The rate differs from the default 48000 so that a test can tell that the
        // file's own rate was kept.
        wav("looped.wav", std::vector<float>(1000, 0.25f), {}, 44100, testing::WavLoop{100, 899});
    }

    Oscillators configured(const json& data) {
        Oscillators section;
        section.configure(data, folder.path());
        return section;
    }

    std::string errorOf(const json& data) {
        Oscillators section;
        try {
            section.configure(data, folder.path());
        } catch (const ProjectError& e) {
            return e.what();
        }
        return "no error";
    }

    // The one zone of oscillator 1 for a zone object naming `file`.
    Zone zoneOf(json zone, const std::string& file = "plain.wav") {
        // The zone is taken by value so that the file can be added. On a null json, as from
        // zoneOf({}), operator[] first turns it into an object.
        zone["file"] = file;
        const Oscillators section = configured({{"samples", list({list({zone})})}});
        // ASSERT_EQ needs a function that returns void, so the size is only an EXPECT, and the
        // return falls back to a default Zone instead of indexing an empty list.
        EXPECT_EQ(section.zones[0].size(), 1u);
        return section.zones[0].empty() ? Zone{} : section.zones[0][0];
    }

    testing::TempFolder folder;
};

// Near the top a value of the wrong type is skipped without an error: data that is not an object,
// "wavetables" or "samples" that are not lists, and null entries. A non-null entry inside the
// "samples" list, however, must itself be a list, or configure throws.
TEST_F(NodeData, DataWithoutTablesOrZonesConfiguresNothing) {
    wav("a.wav", slices({1}, kCycle));
    wav("plain.wav", std::vector<float>(100, 0.1f));
    Oscillators section;
    for (const json& data :
         {json::object(), json(), json(5), list({"a.wav"}),
          json{{"wavetables", "a.wav"}, {"samples", zoneFile("plain.wav")}},
          json{{"wavetables", list({})}, {"samples", list({nullptr, nullptr})}}}) {
        SCOPED_TRACE(data.dump());
        // What an earlier configure loaded is released first.
        section.configure(
            {{"wavetables", list({"a.wav"})}, {"samples", list({list({zoneFile("plain.wav")})})}},
            folder.path());
        ASSERT_TRUE(section.userTables[0]);
        ASSERT_EQ(section.zones[0].size(), 1u);
        section.configure(data, folder.path());
        for (const auto& table : section.userTables) EXPECT_FALSE(table);
        for (const auto& zones : section.zones) EXPECT_TRUE(zones.empty());
    }
}

// Slot i belongs to list position i: the 5 is skipped, yet "b.wav" still lands in slot 2 rather
// than moving up. Reading "missing.wav" would throw, so the test also shows that configure stops
// after kUserTables entries.
TEST_F(NodeData, WavetableEntriesFillTheirOwnSlotsAndAFifthIsIgnored) {
    wav("a.wav", slices({1}, kCycle));
    wav("b.wav", slices({2}, kCycle));
    wav("c.wav", slices({3}, kCycle));
    // The fifth entry names no file at all: it is never read.
    const Oscillators section =
        configured({{"wavetables", list({"a.wav", 5, "b.wav", "c.wav", "missing.wav"})}});
    ASSERT_TRUE(section.userTables[0]);
    EXPECT_FALSE(section.userTables[1]) << "an entry that is not text leaves its slot empty";
    ASSERT_TRUE(section.userTables[2]);
    ASSERT_TRUE(section.userTables[3]);
    EXPECT_EQ(strongestHarmonic(*section.userTables[0], 0), 1);
    EXPECT_EQ(strongestHarmonic(*section.userTables[2], 0), 2);
    EXPECT_EQ(strongestHarmonic(*section.userTables[3], 0), 3);
}

struct FrameCase {
    size_t samples;
    int frames;
    int last;  // slice taken by the last frame; frame i takes (i x last) / (frames - 1)
};

// googletest finds this by argument-dependent lookup, so it must stay in FrameCase's namespace;
// without it a failing parameter is printed as raw bytes.
void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.samples << " samples"; }

class WavetableFileLength : public NodeData, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(WavetableFileLength, SetsTheFramesAndTheSlicesTheyTake) {
    const FrameCase c = GetParam();
    wav("table.wav", numberedSlices(c.samples));
    const Oscillators section = configured({{"wavetables", list({"table.wav"})}});
    ASSERT_TRUE(section.userTables[0]);
    const Wavetable& table = *section.userTables[0];
    // Must stop here on a mismatch: the loop would otherwise read frames that the table does not
    // have.
    ASSERT_EQ(table.frames, c.frames);
    for (int i = 0; i < c.frames; ++i) {
        // Integer division rounds the slice down, and a single frame needs its own branch because
        // frames - 1 would be a zero divisor. With 146 slices, frame 1 takes 145 / 63 = 2 and so
        // shows harmonic 3.
        const int slice = c.frames > 1 ? i * c.last / (c.frames - 1) : 0;
        EXPECT_EQ(strongestHarmonic(table, i), slice + 1) << "frame " << i;
    }
}

// Up to 64 whole slices, each becomes a frame. With 65, frame 62 takes 62 x 64 / 63 = 62 and frame
// 63 takes 64, so slice 63 is dropped while the first and the last are kept.
INSTANTIATE_TEST_SUITE_P(
    NodeData, WavetableFileLength,
    ::testing::Values(FrameCase{2048, 1, 0},  // exactly one cycle, taken as it is
                      FrameCase{4096, 2, 1},
                      FrameCase{10000, 4, 3},  // samples 8192 on are not used
                      FrameCase{131072, 64, 63},
                      FrameCase{133120, 64, 64},    // 65 slices: spread over 64 frames
                      FrameCase{300000, 64, 145}),  // 146 slices: frame i takes (i x 145) / 63
    [](const ::testing::TestParamInfo<FrameCase>& info) {
        // Becomes part of the test's name, which must be unique within the suite, so two cases
        // cannot share a sample count.
        return std::to_string(info.param.samples) + "Samples";
    });

TEST_F(NodeData, ShortWavetableFileBecomesOneCycleOf2048Points) {
    // One sine cycle over 1000 samples, stretched to 2048 points.
    std::vector<float> cycle(1000);
    for (size_t n = 0; n < cycle.size(); ++n)
        cycle[n] = static_cast<float>(std::sin(2.0 * dsp::kPi * static_cast<double>(n) / 1000.0));
    wav("short.wav", cycle);
    const Oscillators section = configured({{"wavetables", list({"short.wav"})}});
    ASSERT_TRUE(section.userTables[0]);
    ASSERT_EQ(section.userTables[0]->frames, 1);
    const float* s = level0(*section.userTables[0], 0);
    // Point k stands for sample k x 1000 / 2048, so point 1024 falls on sample 500, the middle of
    // the cycle. The factor 0.9 is the peak a frame is scaled to.
    for (int k = 0; k < kCycle; ++k)
        ASSERT_NEAR(s[k], 0.9 * std::sin(2.0 * dsp::kPi * k / kCycle), 1e-4) << k;
}

TEST_F(NodeData, WavetableKeepsTheShapeOfItsCycle) {
    // Phases survive the analysis: the frame is the cycle itself, scaled to a peak of 0.9.
    std::vector<float> cycle(kCycle);
    for (int n = 0; n < kCycle; ++n) {
        const double t = 2.0 * dsp::kPi * n / kCycle;
        // Harmonics 1 and 3 with unrelated phases: a table built from magnitudes alone would have
        // the right spectrum but another waveform.
        cycle[static_cast<size_t>(n)] =
            static_cast<float>(0.5 * std::sin(t) + 0.3 * std::cos(3 * t + 0.4));
    }
    wav("shape.wav", cycle);
    const Oscillators section = configured({{"wavetables", list({"shape.wav"})}});
    ASSERT_TRUE(section.userTables[0]);
    // The peak has to be measured, since the two parts do not crest together: at the top of the
    // sine, t = pi / 2, the sum is 0.5 + 0.3 x sin(0.4), about 0.617 and not 0.8.
    float peak = 0.0f;
    for (float v : cycle) peak = std::max(peak, std::fabs(v));
    const float* s = level0(*section.userTables[0], 0);
    for (int k = 0; k < kCycle; ++k)
        ASSERT_NEAR(s[k], cycle[static_cast<size_t>(k)] * 0.9f / peak, 1e-4) << k;
}

TEST_F(NodeData, StereoWavetableIsMixedToMonoBeforeSlicing) {
    // Left = a + b, right = a - b: their mix is a alone.
    const std::vector<float> a = slices({2, 4}, 2 * kCycle);
    const std::vector<float> b = slices({5, 7}, 2 * kCycle);
    std::vector<float> left(a.size()), right(a.size());
    for (size_t n = 0; n < a.size(); ++n) {
        left[n] = a[n] + b[n];
        right[n] = a[n] - b[n];
    }
    wav("stereo.wav", left, right);
    const Oscillators section = configured({{"wavetables", list({"stereo.wav"})}});
    ASSERT_TRUE(section.userTables[0]);
    ASSERT_EQ(section.userTables[0]->frames, 2);
    for (int frame = 0; frame < 2; ++frame) {
        const std::vector<double> h = harmonicsOf(*section.userTables[0], frame);
        // Frame 0 must hold harmonic 2 without 5, frame 1 harmonic 4 without 7. Taking one channel
        // alone would leave b's harmonic as strong as a's.
        EXPECT_NEAR(h[static_cast<size_t>(2 + 2 * frame)], 0.9, 1e-4);
        EXPECT_LT(h[static_cast<size_t>(5 + 2 * frame)], 1e-5);
    }
}

TEST_F(NodeData, ZoneWithOnlyAFileTakesTheDefaultsAndTheFilesLoop) {
    writeZoneFiles();
    // The null leaves oscillator 1 empty without shifting the next entry, so the zone belongs to
    // oscillator 2, index 1.
    const Oscillators section =
        configured({{"samples", list({nullptr, list({zoneFile("looped.wav")})})}});
    EXPECT_TRUE(section.zones[0].empty());
    ASSERT_EQ(section.zones[1].size(), 1u);
    for (int i = 2; i < Oscillators::kCount; ++i) EXPECT_TRUE(section.zones[i].empty());
    const Zone& z = section.zones[1][0];
    ASSERT_TRUE(z.audio);
    EXPECT_EQ(z.audio->left.size(), 1000u);
    EXPECT_EQ(z.audio->sampleRate, 44100.0);
    EXPECT_EQ(z.root, 60);
    EXPECT_EQ(z.lo, 0);
    EXPECT_EQ(z.hi, 127);
    EXPECT_EQ(z.loVel, 1);
    EXPECT_EQ(z.hiVel, 127);
    EXPECT_EQ(z.tune, 0.0);
    EXPECT_EQ(z.gain, 1.0f);
    EXPECT_TRUE(z.loop);
    EXPECT_EQ(z.loopStart, 100.0);
    EXPECT_EQ(z.loopEnd, 900.0);
}

TEST_F(NodeData, ZonesKeepTheirOrderAndShareOneDecodedFile) {
    writeZoneFiles();
    const Oscillators section = configured(
        {{"samples", list({list({json{{"file", "plain.wav"}, {"root", 40}},
                                 json{{"file", "looped.wav"}, {"root", 50}}}),
                           nullptr, list({json{{"file", "plain.wav"}, {"root", 70}}})})}});
    ASSERT_EQ(section.zones[0].size(), 2u);
    ASSERT_EQ(section.zones[2].size(), 1u);
    EXPECT_EQ(section.zones[0][0].root, 40);
    EXPECT_EQ(section.zones[0][1].root, 50);
    EXPECT_EQ(section.zones[2][0].root, 70);
    // Compares the pointers, not the samples: both zones must hold the same decoded object.
    // Sharing is possible because root and gain live in the Zone; setZoneGain makes a private copy
    // only for peaks above kMaxPlayedSample.
    EXPECT_EQ(section.zones[0][0].audio, section.zones[2][0].audio);
}

TEST_F(NodeData, ZoneNumbersAreRoundedAndClamped) {
    writeZoneFiles();
    struct Case {
        json zone;
        int root, lo, hi, loVel, hiVel;
    };
    // The low ends are read first and then serve as lower bounds of the high ends: hiVel 10 under
    // loVel 30 becomes 30. Halves round away from zero, so 60.5 gives 61, and -0.5 gives -1, which
    // the clamp lifts to 0. An absent high end needs no clamp, because its default 127 is the top
    // of the range.
    for (const Case& c : {
             Case{{{"root", 60.5}, {"lo", 20}, {"hi", 200}, {"loVel", 30}, {"hiVel", 10}},
                  61,
                  20,
                  127,
                  30,
                  30},
             // Numbers far outside an int are clamped while still floating point.
             Case{{{"root", 1e12}, {"lo", -1e12}, {"hi", 5}, {"loVel", -3}, {"hiVel", 1e300}},
                  127,
                  0,
                  5,
                  1,
                  127},
             Case{{{"root", -0.5}, {"lo", 130}, {"loVel", 200}}, 0, 127, 127, 127, 127},
             Case{{{"root", std::numeric_limits<std::uint64_t>::max()},
                   {"lo", std::numeric_limits<std::int64_t>::min()},
                   {"hi", 59.5}},
                  127,
                  0,
                  60,
                  1,
                  127},
             // A value of the wrong type counts as absent.
             Case{{{"root", "72"},
                   {"lo", true},
                   {"hi", nullptr},
                   {"loVel", list({3})},
                   {"hiVel", json{{"v", 1}}}},
                  60,
                  0,
                  127,
                  1,
                  127},
         }) {
        SCOPED_TRACE(c.zone.dump());
        const Zone z = zoneOf(c.zone);
        EXPECT_EQ(z.root, c.root);
        EXPECT_EQ(z.lo, c.lo);
        EXPECT_EQ(z.hi, c.hi);
        EXPECT_EQ(z.loVel, c.loVel);
        EXPECT_EQ(z.hiVel, c.hiVel);
    }
    // tune is neither rounded nor clamped. Gains convert as 10^(dB / 20): -6 gives 0.501187 and 12
    // gives 3.981072.
    const Zone tuned = zoneOf({{"tune", -7.25}, {"gain", -6}});
    EXPECT_EQ(tuned.tune, -7.25);
    EXPECT_NEAR(tuned.gain, 0.501187, 1e-6);
    EXPECT_NEAR(zoneOf({{"gain", 12}}).gain, 3.981072, 1e-6);
}

TEST_F(NodeData, LoopPointsAreClampedIntoTheFile) {
    writeZoneFiles();
    wav("one.wav", {0.5f});
    wav("two.wav", {0.5f, -0.5f});
    struct Case {
        const char* file;
        json zone;
        bool loop;
        double start, end;
    };
    // The start is clamped first, to at most frames - 2, and then the end to at least start + 2:
    // 999 becomes 998, and an end of 400 after a start of 500 becomes 502. In the looped file a
    // start of 950 lies beyond the default end of 900, so the end moves to 952.
    for (const Case& c : {
             Case{"plain.wav", json::object(), false, 0, 1000},
             Case{"plain.wav", {{"loop", true}}, true, 0, 1000},  // the whole file
             Case{"plain.wav", {{"loop", 1}}, false, 0, 1000},    // not a boolean
             Case{"plain.wav", {{"loopStart", -5}, {"loopEnd", 3}}, false, 0, 3},
             Case{"plain.wav", {{"loopStart", 999}}, false, 998, 1000},
             Case{"plain.wav", {{"loopStart", 500}, {"loopEnd", 400}}, false, 500, 502},
             Case{"plain.wav", {{"loopStart", 10.5}, {"loopEnd", 5000}}, false, 10.5, 1000},
             // The defaults follow the file's loop, whatever the zone's "loop" says.
             Case{"looped.wav", json::object(), true, 100, 900},
             Case{"looped.wav", {{"loop", false}}, false, 100, 900},
             Case{"looped.wav", {{"loopStart", 950}}, true, 950, 952},
             Case{"two.wav", {{"loop", true}}, true, 0, 2},
             // No loop fits in one frame.
             Case{"one.wav", {{"loop", true}, {"loopStart", 0}, {"loopEnd", 1}}, false, 0, 1},
         }) {
        SCOPED_TRACE(std::string(c.file) + " " + c.zone.dump());
        const Zone z = zoneOf(c.zone, c.file);
        EXPECT_EQ(z.loop, c.loop);
        EXPECT_EQ(z.loopStart, c.start);
        EXPECT_EQ(z.loopEnd, c.end);
    }
}

TEST(NodeDataNumbers, JsonIntRoundsAndClampsAnyNumberAndDefaultsOtherwise) {
    struct Case {
        json value;
        int expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The default 555 lies outside [-10, 100], so a result of 555 can only be the untouched
    // fallback, not a clamped number. An infinity counts as a number here and clamps to a bound,
    // whereas jsonNum answers it with its fallback.
    for (const Case& c : {
             Case{2.5, 3},
             Case{-2.5, -3},
             Case{2.4999999, 2},
             Case{7, 7},
             Case{1e12, 100},
             Case{-1e12, -10},
             Case{1e300, 100},
             Case{inf, 100},
             Case{-inf, -10},
             Case{std::numeric_limits<std::uint64_t>::max(), 100},
             Case{std::numeric_limits<std::int64_t>::min(), -10},
             Case{nan, 555},  // not a number: the default, unclamped
             Case{"7", 555},
             Case{true, 555},
             Case{nullptr, 555},
             Case{json::array({7}), 555},
         }) {
        // dump() writes NaN and the infinities as null, so a failure message for them shows the
        // same text as the nullptr case; the expected value tells the infinities apart.
        EXPECT_EQ(jsonInt({{"v", c.value}}, "v", 555, -10, 100), c.expected) << c.value.dump();
    }
    EXPECT_EQ(jsonInt({{"w", 7}}, "v", 555, -10, 100), 555);
    EXPECT_EQ(jsonInt(json::array({7}), "v", 555, -10, 100), 555);
}

TEST(NodeDataNumbers, JsonNumTakesAnyFiniteNumber) {
    EXPECT_EQ(jsonNum({{"v", -7.25}}, "v", 1.0), -7.25);
    EXPECT_EQ(jsonNum({{"v", 3}}, "v", 1.0), 3.0);
    EXPECT_EQ(jsonNum({{"v", 1e300}}, "v", 1.0), 1e300);
    EXPECT_EQ(jsonNum({{"v", "3"}}, "v", 1.0), 1.0);
    EXPECT_EQ(jsonNum({{"v", false}}, "v", 1.0), 1.0);
    EXPECT_EQ(jsonNum({{"w", 3}}, "v", 1.0), 1.0);
    EXPECT_EQ(jsonNum({{"v", std::numeric_limits<double>::quiet_NaN()}}, "v", 1.0), 1.0);
    EXPECT_EQ(jsonNum({{"v", std::numeric_limits<double>::infinity()}}, "v", 1.0), 1.0);
}

// The loader's own message for `path`.
std::string loaderMessage(const std::string& path) {
    try {
        dsp::loadAudioFile(path);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "loaded";
}

TEST_F(NodeData, ErrorsNameTheTableOrTheOscillatorAndZone) {
    writeZoneFiles();
    folder.write("junk.wav", {'n', 'o', 't', ' ', 'a', 'u', 'd', 'i', 'o'});
    const std::string missing = folder.file("missing.wav");
    // Asking the loader for its own text leaves its wording free to change: this test fixes only
    // the label in front of it.
    const std::string junkText = loaderMessage(folder.file("junk.wav"));
    // "loaded" is what loaderMessage returns when nothing was thrown, so this stops the test if
    // the loader accepts the junk bytes.
    ASSERT_NE(junkText, "loaded");
    struct Case {
        json data;
        std::string message;
    };
    auto samples = [](std::vector<json> entries) {
        return json{{"samples", list(std::move(entries))}};
    };
    auto tables = [](std::vector<json> entries) {
        return json{{"wavetables", list(std::move(entries))}};
    };
    // Numbers in the messages count from 1 by list position, nulls included: five nulls before a
    // list make it "osc 6". Messages are compared whole, so a label that is missing or added twice
    // fails as well.
    for (const Case& c : {
             Case{samples({zoneFile("plain.wav")}), "osc 1: the samples must be a list"},
             Case{samples({nullptr, nullptr, 5}), "osc 3: the samples must be a list"},
             Case{samples({nullptr, list({json{{"root", 60}}})}),
                  "osc 2, sample 1: needs a \"file\""},
             Case{samples({nullptr, list({5})}), "osc 2, sample 1: needs a \"file\""},
             Case{samples({list({zoneFile(5)})}), "osc 1, sample 1: needs a \"file\""},
             Case{samples({list({zoneFile("plain.wav"), zoneFile(nullptr)})}),
                  "osc 1, sample 2: needs a \"file\""},
             Case{samples({nullptr, list({zoneFile("missing.wav")})}),
                  "osc 2, sample 1: cannot open " + missing},
             Case{samples({list({zoneFile("plain.wav"), zoneFile("missing.wav")})}),
                  "osc 1, sample 2: cannot open " + missing},
             Case{samples(
                      {nullptr, nullptr, nullptr, nullptr, nullptr, list({zoneFile("junk.wav")})}),
                  "osc 6, sample 1: " + junkText},
             Case{tables({nullptr, "missing.wav"}), "wavetable 2: cannot open " + missing},
             Case{tables({"junk.wav"}), "wavetable 1: " + junkText},
             Case{tables({""}), "wavetable 1: the file name is empty"},
         }) {
        EXPECT_EQ(errorOf(c.data), c.message) << c.data.dump();
    }
}

TEST_F(NodeData, FilesOutsideTheProjectFolderAreRefused) {
    namespace fs = std::filesystem;
    const std::string outside = folder.write("outside.wav", testing::floatWav({0.1f, 0.2f}));
    // The project is a subfolder here so that a real, loadable file can lie next to it: a refusal
    // then comes from the file's location and not from its absence.
    const std::string inside = folder.write("project/z.wav", testing::floatWav({0.1f, 0.2f}));
    fs::create_directories(folder.file("project/sub"));
    // The link's own name stays inside the project, so only following the link shows where it
    // leads.
    fs::create_symlink(outside, folder.file("project/link.wav"));
    const std::string project = folder.file("project");
    // errorOf resolves names against folder.path(), where outside.wav would count as inside, so
    // this test needs its own version with the narrower root.
    auto errorIn = [&](const json& data) {
        Oscillators section;
        try {
            section.configure(data, project);
        } catch (const ProjectError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(errorIn({{"samples", list({list({zoneFile("../outside.wav")})})}}),
              "osc 1, sample 1: \"../outside.wav\" leads outside the project folder");
    // The first ".." only undoes sub and the second leaves the project, so checking how a name
    // begins would not be enough.
    EXPECT_EQ(errorIn({{"samples", list({list({zoneFile("sub/../../outside.wav")})})}}),
              "osc 1, sample 1: \"sub/../../outside.wav\" leads outside the project folder");
    EXPECT_EQ(errorIn({{"samples", list({nullptr, list({zoneFile("link.wav")})})}}),
              "osc 2, sample 1: \"link.wav\" leads outside the project folder");
    // An absolute path is refused even when it points into the project, as this one does.
    EXPECT_EQ(errorIn({{"samples", list({list({zoneFile(inside)})})}}),
              "osc 1, sample 1: \"" + inside +
                  "\" is an absolute path; name a file inside the project folder");
    EXPECT_EQ(errorIn({{"wavetables", list({"../outside.wav"})}}),
              "wavetable 1: \"../outside.wav\" leads outside the project folder");
    EXPECT_EQ(errorIn({{"wavetables", list({nullptr, nullptr, inside})}}),
              "wavetable 3: \"" + inside +
                  "\" is an absolute path; name a file inside the project folder");
    // The same file named from inside the folder loads.
    EXPECT_EQ(errorIn({{"samples", list({list({zoneFile("sub/../z.wav")})})}}), "no error");
}

TEST_F(NodeData, AFailureKeepsWhatWasLoadedBeforeIt) {
    writeZoneFiles();
    wav("a.wav", slices({1}, kCycle));
    Oscillators section;
    // configure has no rollback: it empties everything first, then fills the wavetables and after
    // them the zones, in list order, and an exception leaves the finished slots in place. It is
    // called directly because configured() would lose the section when it throws.
    EXPECT_THROW(
        section.configure(
            {{"wavetables", list({"a.wav"})},
             {"samples", list({list({zoneFile("plain.wav")}), list({zoneFile("no.wav")})})}},
            folder.path()),
        ProjectError);
    EXPECT_TRUE(section.userTables[0]);
    EXPECT_EQ(section.zones[0].size(), 1u);
    // loadZones returns its list only once every zone in it has loaded, so an oscillator never
    // holds part of a list.
    EXPECT_TRUE(section.zones[1].empty());
}

TEST_F(NodeData, TheSynthModuleHandsItsNodeDataToTheOscillatorSection) {
    writeZoneFiles();
    // Goes through the Module interface instead of an Oscillators object. The error text below,
    // with its "osc 2" label and full path, shows that both the data and the folder reach the
    // section.
    const std::unique_ptr<Module> synth = synthType().create();
    EXPECT_NO_THROW(synth->configure({{"samples", list({nullptr, list({zoneFile("plain.wav")})})}},
                                     folder.path()));
    try {
        synth->configure({{"samples", list({nullptr, list({zoneFile("missing.wav")})})}},
                         folder.path());
        // Reached only if configure does not throw; without it, a module that ignored its data
        // would pass.
        ADD_FAILURE() << "a missing zone file configured";
    } catch (const ProjectError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "osc 2, sample 1: cannot open " + folder.file("missing.wav"));
    }
}

// No file and no zone gain of a project can make the synth's output infinite:
// non-finite samples read as 0 and a zone's gain is held so that its file's
// peak stays at most 1000 times full scale.
TEST_F(NodeData, ExtremeFilesAndGainsLeaveTheSynthFinite) {
    constexpr float kLargest = std::numeric_limits<float>::max();
    const float extremes[] = {kLargest,
                              -kLargest,
                              std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN(),
                              1e30f,
                              -0.5f};
    std::vector<float> extreme(2 * kCycle);
    for (size_t i = 0; i < extreme.size(); ++i) extreme[i] = extremes[i % std::size(extremes)];
    wav("extreme.wav", extreme);
    writeZoneFiles();

    // 800 dB is a factor of 10^40, more than a float can hold, so the cap has to act while the
    // gain is still a double: min(1e40, 1000 / max(0.25, 1)) = 1000.
    EXPECT_EQ(zoneOf({{"gain", 800}}).gain, 1000.0f) << "a zone's gain is at most +60 dB";
    EXPECT_EQ(zoneOf({{"gain", -6}}).gain, static_cast<float>(std::pow(10.0, -6.0 / 20.0)));
    // With a peak near 3.4e38 the gain comes to 1000 / 3.4e38, about 2.9e-36. The peak is above
    // kMaxPlayedSample, so the zone gets a scaled copy of the audio and a gain of 1; the product
    // of sample and gain is therefore what has to be checked.
    const Zone loud = zoneOf({}, "extreme.wav");
    float peak = 0.0f;
    for (float x : loud.audio->left) peak = std::max(peak, std::fabs(x) * loud.gain);
    EXPECT_NEAR(peak, 1000.0f, 0.01f) << "held by the file's peak";

    struct Case {
        const char* name;
        std::map<std::string, float> settings;
        json data;
    };
    const std::map<std::string, float> sample = {{"layout.oscillators", 0}, {"osc1.type", 3}};
    const std::map<std::string, float> table = {{"osc1.type", 1}, {"osc1.table", 8}};
    const Case cases[] = {
        {"zone gain of 800 dB",
         sample,
         {{"samples", list({list({{{"file", "plain.wav"}, {"gain", 800}}})})}}},
        {"extreme samples in a zone",
         sample,
         {{"samples", list({list({{{"file", "extreme.wav"}, {"gain", 800}}})})}}},
        {"extreme samples in a wavetable", table, {{"wavetables", list({"extreme.wav"})}}},
    };
    for (const Case& c : cases) {
        testing::SynthRunner synth(c.settings);
        synth.synth().configure(c.data, folder.path());
        // Eight notes at full velocity, 48 to 69 in steps of 3, so that the sum of several voices
        // is tested for overflow and not just a single one.
        for (int note = 48; note < 72; note += 3) synth.synth().noteOn(note, 1.0f, 0);
        const testing::StereoSignal out = synth.run(4800);
        for (size_t i = 0; i < out.left.size(); ++i) {
            ASSERT_TRUE(std::isfinite(out.left[i]) && std::isfinite(out.right[i]))
                << c.name << ", frame " << i << ": " << out.left[i] << ", " << out.right[i];
        }
        // Silence is finite too, so this rules out a run in which nothing sounded. The peak covers
        // the whole run because plain.wav has 1000 frames and no loop, so its notes can end before
        // the last frame.
        float peak = 0.0f;
        for (float x : out.left) peak = std::max(peak, std::fabs(x));
        EXPECT_GT(peak, 0.0f) << c.name << ": the notes play";
    }
}

}  // namespace
}  // namespace orvane::modules::synth
