// The reverb: its delay line, the network's geometry at 48 kHz, the
// algorithmic engine, and the convolution engine without and with the
// "convolution" service of the recording test pack. Cases that need no pack
// come first; the pack is loaded by the last ones.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>

#include "engine/core/engine.h"
#include "engine/dsp/fast_math.h"
#include "engine/modules/delay_line.h"
#include "engine/modules/reverb_network.h"
#include "engine/modules/types.h"
#include "engine/packs/packs.h"
#include "engine/project/project.h"
#include "engine/testing/module_runner.h"
#include "engine/testing/packs/recording_pack.h"
#include "engine/testing/signal.h"
#include "engine/testing/temp_folder.h"
#include "engine/testing/wav_bytes.h"

namespace orvane::modules {
namespace {

using ::testing::HasSubstr;
using testing::StereoSignal;

// Builds reverb modules, feeds them impulses and seeded noise in short blocks, and checks arrival
// times, levels or exact sample values. makeReverb prepares a module and run streams a signal
// through it; the module keeps its state between runs, so a case can warm it up, change a setting
// and go on. ReferenceNetwork recomputes the algorithmic engine frame by frame as a yardstick for
// the block version. The service registry outlives a single case: nothing here unloads the pack
// once record has loaded it, so the pass-through case has to run before the cases that call
// record.
constexpr double kRate = 48000.0;

// The descriptor is built on the first call and then shared, so references into its params stay
// valid for the whole test run.
const ModuleType& kReverb() {
    static const ModuleType type = reverbType();
    return type;
}

// A reverb made as the graph compiler makes it: create, configure, every
// setting in index order (default unless given), prepare.
std::unique_ptr<Module> makeReverb(const std::map<std::string, float>& settings,
                                   const Json& data = Json::object(), const std::string& dir = "") {
    auto module = kReverb().create();
    module->configure(data, dir);
    for (size_t i = 0; i < kReverb().params.size(); ++i) {
        const ParamDesc& p = kReverb().params[i];
        // Settings are looked up by the descriptor's names. A key that matches no parameter is
        // never read, so a misspelt name in a test leaves the default in force without any error.
        auto found = settings.find(p.name);
        module->setParam(int(i), found == settings.end() ? p.defaultValue : found->second);
    }
    // 32 is the largest block the module is told to expect, and run never hands it more; change
    // the two together.
    module->prepare(kRate, 32);
    return module;
}

// Streams the signal through port 0 in blocks of 32 frames, the last one shorter: 100 frames go in
// as 32, 32, 32 and 4. Both input channels must have the same length, since the left one sets the
// frame count.
StereoSignal run(Module& module, const StereoSignal& in) {
    StereoSignal out{std::vector<float>(in.left.size()), std::vector<float>(in.left.size())};
    for (size_t start = 0; start < in.left.size(); start += 32) {
        const int frames = int(std::min<size_t>(32, in.left.size() - start));
        const float* pair[2] = {in.left.data() + start, in.right.data() + start};
        PortInputs ports;
        ports.ports[0] = pair;
        ports.connected[0] = true;
        float* outs[2] = {out.left.data() + start, out.right.data() + start};
        module.process(ports, outs, frames);
    }
    return out;
}

StereoSignal impulse(size_t frames) {
    StereoSignal s{std::vector<float>(frames), std::vector<float>(frames)};
    // Equal channels keep the mono sum (L + R) / 2 at exactly 1, so the network is excited at full
    // level. The signal needs at least one frame.
    s.left[0] = s.right[0] = 1.0f;
    return s;
}

// Left and right samples are drawn in turn from one generator, so the channels differ, while the
// same seed gives the same signal again. Cases that compare two modules or two settings rely on
// that repeatability.
StereoSignal noise(size_t frames, unsigned seed = 7) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    StereoSignal s;
    for (size_t i = 0; i < frames; ++i) {
        s.left.push_back(dist(random));
        s.right.push_back(dist(random));
    }
    return s;
}

// Index of the first sample louder than -120 dB on either channel, or -1.
long firstArrival(const StereoSignal& s) {
    for (size_t i = 0; i < s.left.size(); ++i)
        if (std::fabs(s.left[i]) > 1e-6f || std::fabs(s.right[i]) > 1e-6f) return long(i);
    return -1;
}

bool serviceLoaded() { return findService("convolution") != nullptr; }

// The order of the settings matters as much as their names, because setParam takes an index: other
// cases here change the size with index 1. The space default of 2 is also the one a file space
// falls back to when it has no file.
TEST(ReverbType, DescriptorHasNineSettingsWithModeAndSpaceFixed) {
    const ModuleType& t = kReverb();
    EXPECT_EQ(t.name, "reverb");
    EXPECT_EQ(t.inputs, std::vector<std::string>{"in"});
    EXPECT_TRUE(t.outputs.empty());
    EXPECT_TRUE(t.meters.empty());
    ASSERT_EQ(t.params.size(), 9u);
    const char* names[] = {"predelay", "size", "decay", "damping", "width",
                           "mix",      "mode", "space", "lowcut"};
    for (size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(t.params[i].name, names[i]);
        EXPECT_EQ(t.params[i].fixed, i == 6 || i == 7) << names[i];
    }
    EXPECT_EQ(t.params[7].choices.back(), "file");
    EXPECT_EQ(t.params[7].defaultValue, 2.0f);
    EXPECT_EQ(t.params[3].unit, "Hz");
    EXPECT_EQ(t.params[2].unit, "s");
}

// A power of two lets the ring wrap with a bit mask instead of a division. 17 needs the next
// power, 32, with mask 31; 12488 lies above 8192 and so becomes 16384; 0 still gets the minimum of
// 16.
TEST(DelayLine, SizeIsAPowerOfTwoOfAtLeastSixteen) {
    DelayLine line;
    for (auto [minimum, size] : {std::pair{0, 16}, {16, 16}, {17, 32}, {12488, 16384}}) {
        line.setSize(size_t(minimum));
        EXPECT_EQ(line.buffer.size(), size_t(size)) << minimum;
        EXPECT_EQ(line.mask, uint64_t(size - 1));
    }
}

TEST(DelayLine, ReadsWholeDelaysExactlyAndRampsBetweenSamples) {
    DelayLine line;
    line.setSize(64);
    // The last value written is 99, and a read comes before the next write, so delay 1 would be 99
    // and a delay of d reads 100 - d. The mask is 63, which puts the longest delay at 59.
    for (int i = 0; i < 100; ++i) line.write(float(i));  // wraps the ring
    EXPECT_EQ(line.read(2.0f), 98.0f) << "written two samples ago";
    EXPECT_EQ(line.read(10.0f), 90.0f);
    EXPECT_FLOAT_EQ(line.read(10.25f), 89.75f) << "Catmull-Rom is exact on a ramp";
    EXPECT_EQ(line.read(0.0f), 98.0f) << "delays below 2 read at 2";
    EXPECT_EQ(line.read(500.0f), line.read(59.0f)) << "delays are held at mask - 4";
    line.clear();
    EXPECT_EQ(line.read(5.0f), 0.0f);
    EXPECT_EQ(line.position, 100u % 64u) << "clear keeps the write position";
}

// The nominal lengths grow in proportion to both size and sample rate: 1579.2 samples are 32.9 ms
// at 48 kHz, and size 2 doubles them to 3158.4.
TEST(ReverbNetwork, LengthsDelaysAndGainAt48k) {
    EXPECT_FLOAT_EQ(reverbLineLength(0, 1.0f, kRate), 1579.2f);
    EXPECT_FLOAT_EQ(reverbLineLength(7, 1.0f, kRate), 3451.2f);
    EXPECT_FLOAT_EQ(reverbLineLength(0, 2.0f, kRate), 3158.4f);
    const int delays[] = {228, 172, 611, 446};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(reverbDiffuserDelay(k, kRate), delays[k]);
    // The gain is 10^(-3 length / (decay x rate)), which makes a full decay time cost 60 dB
    // whatever the line's length. Here the exponent is -3 x 1579.2 / 120000 = -0.03948, or 0.79 dB
    // per pass, and about 76 passes fit into 2.5 s.
    EXPECT_NEAR(reverbLineGain(1579.2f, 2.5f, kRate), 0.9131, 5e-5);
    EXPECT_FLOAT_EQ(reverbLineGain(1579.2f, 2.5f, kRate), std::pow(10.0, -3 * 1579.2 / 120000));
    for (int i = 0; i < 8; ++i) {
        // Size 2 plus the modulation depth (0.8 ms) and the interpolator fit in the line.
        const double longest = reverbLineLength(i, 2.0f, kRate) + 0.0008 * kRate + 3;
        EXPECT_GT(double(reverbLineCapacity(i, kRate)), longest) << "line " << i;
    }
}

// The diffusers add no delay to the first echo, because an allpass passes part of its input at
// once. The - 1 comes from the interpolator, which also weighs the sample one newer than the two
// around the read point: a delay of 1579.2 already touches the sample 1578 frames old. With the
// predelay floor of 2, the echo starts at frame 2 + 1578 = 1580.
TEST(ReverbAlgorithmic, FirstEchoComesFromLineZeroAfterThePredelay) {
    struct Case {
        float size;
        float predelayMs;
        long arrival;  // predelay (at least 2) + truncated line 0 length - 1
    };
    const Case cases[] = {{1.0f, 0.0f, 2 + 1579 - 1},
                          {2.0f, 0.0f, 2 + 3158 - 1},
                          {0.5f, 0.0f, 2 + 789 - 1},
                          {1.0f, 10.0f, 480 + 1579 - 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.size) + ", predelay " +
                     std::to_string(c.predelayMs));
        // Fully wet, so that the dry impulse at frame 0 does not count as the first arrival.
        auto reverb = makeReverb({{"mix", 1.0f}, {"size", c.size}, {"predelay", c.predelayMs}});
        EXPECT_EQ(firstArrival(run(*reverb, impulse(4000))), c.arrival);
    }
}

TEST(ReverbAlgorithmic, TailLosesSixtyDecibelsPerDecay) {
    // The damping is set high so that the lowpass in each line takes little from the tail and the
    // measured loss is that of the line gains.
    auto reverb = makeReverb({{"mix", 1.0f}, {"decay", 1.0f}, {"damping", 20000.0f}});
    const StereoSignal out = run(*reverb, impulse(48000));
    // Level of the 100 ms of left output that start at the given time. The later window ends at
    // 0.9 s, inside the one second rendered. A decay of 1 s loses 60 dB per second, hence 30 dB
    // over the 0.5 s between the windows.
    auto windowDb = [&](double seconds) {
        const size_t start = size_t(seconds * kRate);
        return testing::ratioToDb(
            testing::rms(std::span<const float>(out.left).subspan(start, 4800)));
    };
    const double drop = windowDb(0.3) - windowDb(0.8);  // half a decay apart
    EXPECT_NEAR(drop, 30.0, 4.0);
}

TEST(ReverbAlgorithmic, SizeChangeGlidesTheLinesWithoutReallocating) {
    auto reverb = makeReverb({{"mix", 1.0f}, {"predelay", 0.0f}});
    // Fills the lines with sound first; in empty lines a jump of the read points could not be
    // heard or measured.
    run(*reverb, noise(4800));
    // Index 1 is the size. The module is already prepared, so this change has to glide instead of
    // setting the lengths at once.
    reverb->setParam(1, 2.0f);
    const StereoSignal during = run(*reverb, noise(9600, 3));
    for (size_t i = 1; i < during.left.size(); ++i)
        ASSERT_LT(std::fabs(during.left[i] - during.left[i - 1]), 1.0f) << "click at " << i;
    // After fifteen time constants the lines are at twice their length; reset
    // clears the audio but keeps the lengths.
    run(*reverb, StereoSignal{std::vector<float>(144000), std::vector<float>(144000)});
    reverb->reset();
    EXPECT_EQ(firstArrival(run(*reverb, impulse(4000))), 2 + 3158 - 1);
}

// Exact equality needs a dry gain of exactly 1 and a wet gain of exactly 0, with no delay in the
// dry path. A mix law that only comes close to these at its end would fail here.
TEST(ReverbAlgorithmic, MixZeroIsTheInputBitForBit) {
    auto reverb = makeReverb({{"mix", 0.0f}, {"size", 0.25f}});
    const StereoSignal in = noise(9600);
    const StereoSignal out = run(*reverb, in);
    EXPECT_EQ(out.left, in.left);
    EXPECT_EQ(out.right, in.right);
}

TEST(ReverbAlgorithmic, WidthZeroGivesTheSameWetSignalOnBothChannels) {
    // Both inputs must carry the same samples, because mix 0.7 lets the dry signal through and
    // different inputs would make the outputs differ even with a wet signal of zero width.
    const std::vector<float> mono = noise(4800).left;
    auto narrow = makeReverb({{"mix", 0.7f}, {"width", 0.0f}, {"size", 0.25f}});
    const StereoSignal out = run(*narrow, StereoSignal{mono, mono});
    EXPECT_EQ(out.left, out.right);
    auto wide = makeReverb({{"mix", 0.7f}, {"width", 1.0f}, {"size", 0.25f}});
    const StereoSignal wideOut = run(*wide, StereoSignal{mono, mono});
    EXPECT_NE(wideOut.left, wideOut.right) << "the two taps differ";
}

// The network computed sample by sample, straight from its definition, with
// the modulation sine in double precision or in the module's single-precision
// form. With the module's sine the module gives the same output bit for bit,
// whatever the rate and the run length (short lines at low rates split a run
// into several chunks, and two seconds wrap every line); with the exact sine
// it stays within 1e-4 of the peak (the sine's 2.5e-7 moves the modulated
// reads by a hundred-thousandth of a sample at most, on white noise).
struct ReferenceNetwork {
    double rate;
    // These values have to equal the defaults in the reverb's descriptor, since the comparison
    // sets only the size on both sides. There is no width here: the full side signal is used, as
    // at width 1.
    float size, decay = 2.5f, predelay = 20.0f, damping = 7000.0f, mix = 0.25f;
    DelayLine pre;
    std::array<DelayLine, kReverbDiffusers> diffusers;
    std::array<DelayLine, kReverbLines> lines;
    std::array<float, kReverbLines> states{};
    float phase = 0.0f;
    bool exactSine = true;

    ReferenceNetwork(double r, float s, bool exact) : rate(r), size(s), exactSine(exact) {
        // At 48 kHz this asks for 12480 + 8 = 12488 samples, which setSize rounds up to 16384.
        pre.setSize(static_cast<size_t>(0.26 * rate) + 8);
        for (int k = 0; k < kReverbDiffusers; ++k)
            diffusers[k].setSize(static_cast<size_t>(reverbDiffuserDelay(k, rate)) + 12);
        for (int l = 0; l < kReverbLines; ++l) lines[l].setSize(reverbLineCapacity(l, rate));
    }

    void process(float inL, float inR, float& outL, float& outR) {
        // Coefficient of the one-pole lowpass in each line, exp(-2 pi f / rate). At 48 kHz the
        // default 7 kHz gives about 0.40. At 8 kHz the corner is held at 0.45 x 8000 = 3600 Hz,
        // below half the sample rate.
        const float coef = static_cast<float>(std::exp(
            -2.0 * 3.14159265358979323846 * std::min<double>(damping, 0.45 * rate) / rate));
        // Equal-power mix angle, from 0 at dry to a quarter turn at wet. At 0 the cosine is 1 and
        // the sine 0 exactly; at a mix of 1 the single-precision cosine is only about 4e-8 away
        // from 0, well under the threshold of firstArrival.
        const float a = mix * static_cast<float>(3.14159265358979323846) / 2.0f;
        // The delay is read before this frame's input is written, so a delay of 2 means two frames
        // ago. The default 20 ms is 960 samples at 48 kHz.
        float x = pre.read(std::max(static_cast<float>(rate / 1000.0 * predelay), 2.0f));
        pre.write((inL + inR) * 0.5f);
        for (int k = 0; k < kReverbDiffusers; ++k) {
            // One allpass stage: the old sample z is read first, w goes into the ring, and the
            // output is z - 0.6 w. While the ring is still empty the stage returns -0.6 times its
            // input at once.
            const float z =
                diffusers[k].readWhole(static_cast<uint64_t>(reverbDiffuserDelay(k, rate)));
            const float w = x + 0.6f * z;
            diffusers[k].write(w);
            x = z - 0.6f * w;
        }
        // The phase counts turns and is kept in single precision, because the bit-for-bit
        // comparison needs the same accumulated rounding as in the module. At 0.37 turns per
        // second one cycle takes about 2.7 s.
        phase += static_cast<float>(0.37 / rate);
        if (phase >= 1.0f) phase -= 1.0f;
        const float sine = exactSine
                               ? static_cast<float>(std::sin(2.0 * 3.14159265358979323846 * phase))
                               : dsp::fastSinTurns(phase);
        const float m = sine * static_cast<float>(0.0008 * rate);
        std::array<float, kReverbLines> o;
        for (int l = 0; l < kReverbLines; ++l) {
            const float length = reverbLineLength(l, size, rate);
            const float at = l == 1 ? length + m : l == 5 ? length - m : length;
            states[l] = (1.0f - coef) * lines[l].read(at) + coef * states[l];
            // The gain follows the unmodulated length, so the modulation does not make the decay
            // waver.
            o[l] = states[l] * reverbLineGain(length, decay, rate);
        }
        // The Hadamard matrix of order 8 in butterflies; rows 1 and 2 are the taps.
        for (int h = 1; h < kReverbLines; h *= 2)
            for (int j = 0; j < kReverbLines; j += 2 * h)
                for (int k = j; k < j + h; ++k) {
                    // Both inputs are copied first because o[k] is overwritten before the
                    // difference is formed.
                    const float p = o[k], q = o[k + h];
                    o[k] = p + q;
                    o[k + h] = p - q;
                }
        // Writing waits until all lines have been read, since each line receives a mix of all of
        // them. The factor 0.35355338 is 1 / sqrt(8), which makes the matrix keep the energy, so
        // only the gains and the damping shrink the tail.
        for (int l = 0; l < kReverbLines; ++l) lines[l].write(o[l] * 0.35355338f + 0.35f * x);
        const float left = 0.75f * o[1], right = 0.75f * o[2];
        // At full width mid + side is the left tap again apart from rounding. The detour stays
        // because the exact comparison depends on the order of the operations.
        const float mid = (left + right) * 0.5f, side = (left - right) * 0.5f;
        outL = inL * std::cos(a) + (mid + side) * std::sin(a);
        outR = inR * std::cos(a) + (mid - side) * std::sin(a);
    }
};

TEST(ReverbAlgorithmic, StaysWithinRoundingOfTheSampleBySampleNetwork) {
    struct Case {
        double rate;
        float size;
        int run;
    };
    const Case cases[] = {{48000.0, 1.0f, 256},
                          {48000.0, 0.25f, 1},
                          {8000.0, 0.25f, 512},
                          {11025.0, 0.5f, 97},
                          {96000.0, 2.0f, 4096}};
    for (const Case& c : cases) {
        SCOPED_TRACE("rate " + std::to_string(c.rate) + ", size " + std::to_string(c.size) +
                     ", runs of " + std::to_string(c.run));
        // makeReverb is not used here because it fixes the rate at 48 kHz and the block at 32
        // frames.
        auto module = kReverb().create();
        module->configure(Json::object(), "");
        for (size_t i = 0; i < kReverb().params.size(); ++i)
            module->setParam(int(i), kReverb().params[i].defaultValue);
        module->setParam(1, c.size);
        module->prepare(c.rate, c.run);
        ReferenceNetwork reference(c.rate, c.size, true), same(c.rate, c.size, false);
        const size_t frames = static_cast<size_t>(2.0 * c.rate);
        const StereoSignal in = noise(frames, 11);
        StereoSignal out{std::vector<float>(frames), std::vector<float>(frames)};
        for (size_t start = 0; start < frames; start += static_cast<size_t>(c.run)) {
            const int n = int(std::min<size_t>(static_cast<size_t>(c.run), frames - start));
            const float* pair[2] = {in.left.data() + start, in.right.data() + start};
            PortInputs ports;
            ports.ports[0] = pair;
            ports.connected[0] = true;
            float* outs[2] = {out.left.data() + start, out.right.data() + start};
            module->process(ports, outs, n);
        }
        double worst = 0.0, peak = 0.0;
        size_t differing = 0;
        for (size_t i = 0; i < frames; ++i) {
            float refL = 0.0f, refR = 0.0f, sameL = 0.0f, sameR = 0.0f;
            reference.process(in.left[i], in.right[i], refL, refR);
            same.process(in.left[i], in.right[i], sameL, sameR);
            // Counts frames, not channels: a frame in which both sides differ adds one.
            differing += out.left[i] != sameL || out.right[i] != sameR;
            worst = std::max({worst, std::fabs(out.left[i] - double(refL)),
                              std::fabs(out.right[i] - double(refR))});
            peak = std::max({peak, std::fabs(double(refL)), std::fabs(double(refR))});
        }
        EXPECT_EQ(differing, 0u);
        EXPECT_LE(worst, 1e-4 * peak);
    }
}

TEST(ReverbConvolutionWithoutService, PassesTheInputThrough) {
    // The service cannot be taken away again within this process, so a changed test order leads to
    // a skip and not to a false failure.
    if (serviceLoaded()) GTEST_SKIP() << "an earlier case of this process loaded the pack";
    // Covers a built-in space and the file space, index 5. Equality at mix 0.5 shows that the mix
    // is left out as well when there is no convolver.
    for (float space : {0.0f, 5.0f}) {
        auto reverb = makeReverb({{"mode", 1.0f}, {"space", space}, {"mix", 0.5f}});
        const StereoSignal in = noise(960);
        const StereoSignal out = run(*reverb, in);
        EXPECT_EQ(out.left, in.left);
        EXPECT_EQ(out.right, in.right);
    }
}

// A project folder with a reverb node whose data is `data`.
Project reverbProject(const std::string& dir, const Json& params, const Json& data) {
    // The reverb is the second node, which is why the expected messages point to
    // $.graph.nodes[1].data. Moving it changes those paths.
    Json root = {
        {"orvane", 0},
        {"product", {{"id", "com.orvane.tests.reverb"}, {"name", "Rev"}, {"vendor", "Tests"}}},
        {"graph",
         {{"nodes",
           {{{"id", "in"}, {"type", "input"}},
            {{"id", "verb"}, {"type", "reverb"}, {"params", params}, {"data", data}},
            {{"id", "out"}, {"type", "output"}}}},
          {"connections", {"in -> verb", "verb -> out"}}}}};
    return Project::fromJson(root, dir);
}

// Returns the text of the exception that loading throws, or an empty string when the project
// loads.
std::string loadError(const Project& project) {
    Engine engine;
    try {
        engine.load(project);
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

// The three failures differ in kind: a path inside the folder gets as far as opening the file,
// while an absolute path and one that climbs out with ".." are refused for their form. None of
// this needs the convolution service.
TEST(ReverbImpulseFile, MissingOrOutsideFilesFailAtTheNodesData) {
    testing::TempFolder folder;
    const Json params = {{"mode", "convolution"}, {"space", "file"}};
    EXPECT_EQ(loadError(reverbProject(folder.path(), params, {{"ir", "assets/missing.wav"}})),
              "$.graph.nodes[1].data: cannot open " + folder.path() + "/assets/missing.wav");
    EXPECT_EQ(loadError(reverbProject(folder.path(), params, {{"ir", "/etc/passwd"}})),
              "$.graph.nodes[1].data: ir: \"/etc/passwd\" is an absolute path; name a file inside "
              "the project folder");
    EXPECT_EQ(loadError(reverbProject(folder.path(), params, {{"ir", "../../etc/passwd"}})),
              "$.graph.nodes[1].data: ir: \"../../etc/passwd\" leads outside the project folder");
    // Anything but a non-empty "ir" text leaves the reverb without a file.
    for (const Json& data :
         {Json::object(), Json{{"ir", ""}}, Json{{"ir", 3}}, Json{{"ir", nullptr}}})
        EXPECT_EQ(loadError(reverbProject(folder.path(), params, data)), "") << data.dump();
}

// The cases below load the recording test pack, whose "convolution" service
// records the reverb's calls; its built-in spaces scale by (space + 1) / 8.

testing::ConvolutionRecord& record() {
    // Each case calls this, so loading the pack again has to succeed too. The record is shared by
    // all these cases; they look at its latest request or at the change of a counter, never at
    // totals.
    EXPECT_EQ(loadPack(ORVANE_TEST_PACK_RECORDING), "");
    void* service = findService("convolution");
    // The void pointer is first cast to the service interface and only then to the recording
    // class. Going straight to the derived class would give a wrong address if the interface did
    // not sit at its start.
    return static_cast<testing::RecordingConvolution*>(static_cast<ConvolutionService*>(service))
        ->record;
}

TEST(ReverbConvolutionWithService, BuiltInSpacesAskForTheirConvolver) {
    auto& log = record();
    const StereoSignal in = noise(960);
    double roomRms = 0;
    for (int space = 0; space < 5; ++space) {
        SCOPED_TRACE("space " + std::to_string(space));
        auto reverb = makeReverb(
            {{"mode", 1.0f}, {"space", float(space)}, {"mix", 1.0f}, {"predelay", 0.0f}});
        ASSERT_FALSE(log.requests.empty());
        EXPECT_EQ(log.requests.back().space, space);
        EXPECT_EQ(log.requests.back().sampleRate, kRate);
        const double level = testing::rms(run(*reverb, in).left);
        // Space 0 comes first and sets the base for the ratios. Its scale is 1/8 and that of space
        // 4 is 5/8, so the last ratio is 5.
        if (space == 0) roomRms = level;
        EXPECT_NEAR(level / roomRms, space + 1, 1e-4) << "the wet path is the convolver's output";
    }
}

TEST(ReverbConvolutionWithService, FileSpaceWithoutDataUsesTheHall) {
    auto& log = record();
    auto reverb = makeReverb({{"mode", 1.0f}, {"space", 5.0f}});
    ASSERT_FALSE(log.requests.empty());
    EXPECT_EQ(log.requests.back().space, 2);
}

TEST(ReverbConvolutionWithService, ImpulseFileGoesToTheService) {
    auto& log = record();
    testing::TempFolder folder;
    // Six mono samples, which the service must report as 6 frames. The path below contains "./" to
    // show that such a step is accepted as long as it stays inside the folder.
    folder.write("assets/ir.wav", testing::floatWav({0.5f, 0.0f, 0.0f, 0.25f, 0.0f, -0.125f}));
    auto reverb = makeReverb({{"mode", 1.0f}, {"space", 5.0f}, {"mix", 1.0f}, {"predelay", 0.0f}},
                             {{"ir", "assets/./ir.wav"}}, folder.path());
    ASSERT_FALSE(log.requests.empty());
    const testing::ConvolverRequest& r = log.requests.back();
    // A space of -1 marks a request that carries an impulse of its own instead of naming a
    // built-in space.
    EXPECT_EQ(r.space, -1);
    EXPECT_EQ(r.impulseFrames, 6u);
    EXPECT_EQ(r.sampleRate, kRate);
    EXPECT_EQ(r.first, 10.0);
    EXPECT_EQ(r.second, 0.85);
    // The impulse convolves the predelayed input: the first echo after 2 samples.
    EXPECT_EQ(firstArrival(run(*reverb, impulse(64))), 2);

    // A file space in a project compiles with the file; the engine then runs it.
    Engine engine;
    engine.load(reverbProject(folder.path(), {{"mode", "convolution"}, {"space", "file"}},
                              {{"ir", "assets/ir.wav"}}));
    engine.prepare(kRate);
    EXPECT_EQ(log.requests.back().impulseFrames, 6u);
}

TEST(ReverbConvolutionWithService, ConvolverRunsEveryCallAndFollowsResetAndDestruction) {
    auto& log = record();
    auto reverb = makeReverb({{"mode", 1.0f}, {"space", 1.0f}});
    const int calls = log.processCalls;
    run(*reverb, noise(100));  // 32 + 32 + 32 + 4
    EXPECT_EQ(log.processCalls, calls + 4);
    EXPECT_EQ(log.lastFrames, 4);
    // With no frames the null outputs must not be touched, yet the convolver is still called and
    // sees a length of 0.
    float* outs[2] = {nullptr, nullptr};
    reverb->process(PortInputs{}, outs, 0);
    EXPECT_EQ(log.processCalls, calls + 5) << "also a run of no frames";
    EXPECT_EQ(log.lastFrames, 0);

    const int resets = log.resets;
    reverb->reset();
    EXPECT_EQ(log.resets, resets + 1);
    const int destroyed = log.destroyed;
    // This resets the unique_ptr and so destroys the module, unlike reverb->reset() above, which
    // clears its audio. The convolver has to go with its module.
    reverb.reset();
    EXPECT_EQ(log.destroyed, destroyed + 1);
}

TEST(ReverbConvolutionWithService, PredelayDelaysTheConvolverInput) {
    record();
    // A predelay of 0 ms still arrives at frame 2, the shortest delay the line reads; 10 ms is 480
    // frames. No further delay from the convolver is allowed for.
    for (auto [ms, arrival] : {std::pair{0.0f, 2L}, {10.0f, 480L}}) {
        auto reverb =
            makeReverb({{"mode", 1.0f}, {"space", 3.0f}, {"mix", 1.0f}, {"predelay", ms}});
        EXPECT_EQ(firstArrival(run(*reverb, impulse(1000))), arrival) << ms;
    }
}

TEST(ReverbConvolutionWithService, MixZeroIsStillTheInputBitForBit) {
    record();
    auto reverb = makeReverb({{"mode", 1.0f}, {"space", 4.0f}, {"mix", 0.0f}});
    const StereoSignal in = noise(960);
    const StereoSignal out = run(*reverb, in);
    EXPECT_EQ(out.left, in.left);
    EXPECT_EQ(out.right, in.right);
}

}  // namespace
}  // namespace orvane::modules
