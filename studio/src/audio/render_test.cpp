/*
 * Exercises `render` directly on plain float buffers, with no audio device. `Renderer` pairs one
 * `Shared`, loaded with a test project, with one `RenderState`; a test stores controls and sources
 * in `Shared`, runs callbacks, then checks the samples and the positions and peaks left behind.
 * Both objects carry over from one run to the next, so the order of stores, runs and `takePeaks`
 * is part of each test. Many comparisons are exact, because their inputs are values that floats
 * hold without rounding.
 */
#include "studio/src/audio/render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/testing/allocation_counter.h"
#include "studio/src/audio/audio_testing.h"
#include "studio/src/audio/transport.h"

namespace orvane_studio::audio {
namespace {

using testing::constant_source;
using testing::peak;
using testing::ramp_source;

constexpr float kRate = 48000.0f;

// One output stream's render callback over a shared state with `project` loaded.
struct Renderer {
    explicit Renderer(const std::string& project, std::uint16_t channels = 2)
        : shared(testing::loaded(project, kRate)), state(shared, channels, kRate) {}

    // One callback on a buffer of `frames` frames, every sample `fill` before.
    std::vector<float> run(std::size_t frames, float fill = 7.0f) {
        // The default fill of 7.0 lies outside the device range of -1 to 1, so a sample that
        // `render` leaves unwritten cannot pass for output.
        std::vector<float> buffer(frames * state.channels, fill);
        render(*shared, state, buffer.data(), buffer.size(), state.channels, kRate);
        return buffer;
    }
    // Takes a length in samples instead of frames, so that a buffer can end in the middle of a
    // frame.
    std::vector<float> runRaw(std::size_t samples, float fill = 7.0f) {
        std::vector<float> buffer(samples, fill);
        render(*shared, state, buffer.data(), buffer.size(), state.channels, kRate);
        return buffer;
    }

    void play(bool on = true) { shared->playing.store(on); }
    // Reading also resets: each call reports only what was rendered since the one before. The
    // braces evaluate left to right and follow the order of `Peak`, so the result can be indexed
    // with its enumerators.
    std::array<float, 4> takePeaks() {
        return {shared->take_peak(0), shared->take_peak(1), shared->take_peak(2),
                shared->take_peak(3)};
    }

    // Must stay declared before `state`: members are initialized in declaration order, and `state`
    // is built from `shared`.
    std::shared_ptr<Shared> shared;
    RenderState state;
};

TEST(Render, ALongBufferRunsInBlocksOf256) {
    // 1000 frames at once and as 256 + 256 + 256 + 232 give the same samples and
    // exactly the same transport position, which grows block by block.
    Renderer whole(testing::synth_project());
    Renderer parts(testing::synth_project());
    for (Renderer* r : {&whole, &parts}) {
        r->shared->tempo.store(130.0);
        r->play();
    }
    const std::vector<float> once = whole.run(1000);
    std::vector<float> pieces;
    for (std::size_t n : {256, 256, 256, 232}) {
        const std::vector<float> part = parts.run(n);
        pieces.insert(pieces.end(), part.begin(), part.end());
    }
    EXPECT_EQ(once, pieces);
    EXPECT_GT(peak(once), 0.01f) << "the chords phrase plays";

    double beats = 0.0;
    // Repeats the additions block by block because rounding in doubles depends on their order. A
    // block of 256 frames at 130 beats per minute adds 256 * 130 / 60 / 48000, about 0.01156
    // beats; adding all 1000 frames in one step could differ in the last bits and fail the exact
    // comparison.
    for (int n : {256, 256, 256, 232}) beats = beats + ((n * 130.0) / 60.0) / kRate;
    EXPECT_EQ(whole.shared->beats.load(), beats);
    EXPECT_EQ(parts.shared->beats.load(), beats);
}

TEST(Render, ChannelLayouts) {
    struct Case {
        const char* name;
        std::uint16_t channels;
        std::vector<float> frame;  // what every frame holds
    };
    const Case cases[] = {
        {"mono gets the mean of both sides", 1, {0.5f}},
        {"stereo", 2, {0.8f, 0.2f}},
        {"six channels: silence past the first two", 6, {0.8f, 0.2f, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Renderer r(testing::passthrough_project(), c.channels);
        r.shared->source.replace(constant_source("c", 4000, 0.8f, 0.2f));
        r.play();
        // The samples of a partial frame at the end stay as they were.
        const std::vector<float> out = r.runRaw(300 * c.channels + c.channels - 1);
        for (std::size_t i = 0; i < 300 * c.channels; ++i)
            ASSERT_FLOAT_EQ(out[i], c.frame[i % c.channels]) << "sample " << i;
        // Mono leaves no spare sample, stereo one and six channels five, so in the mono case this
        // loop has nothing to check.
        for (std::size_t i = 300 * c.channels; i < out.size(); ++i) EXPECT_EQ(out[i], 7.0f);
    }
}

TEST(Render, EffectHearsTheLoopedSourceOnlyWhilePlaying) {
    Renderer r(testing::passthrough_project());
    r.shared->source.replace(ramp_source("ramp", 300));

    const std::vector<float> stopped = r.run(400);
    // A peak of zero also proves that the buffer was written: the stopped callback has to
    // overwrite the fill with silence.
    EXPECT_EQ(peak(stopped), 0.0f);
    EXPECT_EQ(r.takePeaks(), (std::array<float, 4>{}));
    EXPECT_EQ(r.shared->position.load(), 0u) << "stopped keeps the position";

    r.play();
    const std::vector<float> out = r.run(700);
    for (std::size_t f = 0; f < 700; ++f) {
        // The ramp starts at 1/1024, not at zero, so its first frame differs from silence. Frame
        // 299 expects 300/1024 and frame 300 is back at 1/1024. Dividing by a power of two is
        // exact, which allows comparing without a tolerance.
        const float expected = static_cast<float>(1 + f % 300) / 1024.0f;
        ASSERT_EQ(out[2 * f], expected) << "frame " << f;
        ASSERT_EQ(out[2 * f + 1], -expected) << "frame " << f;
    }
    // 700 frames are two full loops of 300 and 100 frames more.
    EXPECT_EQ(r.shared->position.load(), 100u);
    const auto peaks = r.takePeaks();
    EXPECT_FLOAT_EQ(peaks[Peak::input_left], 300.0f / 1024.0f);
    // The right side of the ramp is negative, yet its peak is positive: the meters hold absolute
    // values.
    EXPECT_FLOAT_EQ(peaks[Peak::output_right], 300.0f / 1024.0f);
}

TEST(Render, BypassOutputsTheInputOfAnEffect) {
    Renderer r(testing::gain_project(-12.0));
    r.shared->source.replace(constant_source("c", 1000, 0.5f, -0.5f));
    r.play();
    r.run(2048);  // lets the gain settle
    // -12 dB is a factor of about 0.251, so 0.5 comes out near 0.1256; the tolerance covers what
    // is left of the settling.
    EXPECT_NEAR(peak(r.run(256)), 0.5f * std::pow(10.0f, -12.0f / 20.0f), 1e-3f);
    r.shared->bypass.store(true);
    const std::vector<float> out = r.run(256);
    // Equality from frame 0 on means that bypass acts at the very start of the next callback, with
    // no fade from the reduced level.
    for (std::size_t f = 0; f < 256; ++f) {
        ASSERT_EQ(out[2 * f], 0.5f);
        ASSERT_EQ(out[2 * f + 1], -0.5f);
    }
}

TEST(Render, InstrumentPlaysPhrasesOverSilentInputEvenWithBypass) {
    Renderer r(testing::synth_project());
    r.shared->source.replace(constant_source("c", 1000, 0.9f, 0.9f));
    EXPECT_EQ(peak(r.run(4096)), 0.0f) << "stopped: no phrase";

    r.play();
    r.shared->bypass.store(true);
    const std::vector<float> out = r.run(4096);
    EXPECT_GT(peak(out), 0.01f) << "processed with bypass on";
    const auto peaks = r.takePeaks();
    // The loaded source sits at 0.9, so a zero here shows that it never reached the input meters.
    EXPECT_EQ(peaks[Peak::input_left], 0.0f);
    EXPECT_EQ(peaks[Peak::input_right], 0.0f);
    EXPECT_GT(peaks[Peak::output_left], 0.01f);
    EXPECT_EQ(r.shared->position.load(), 0u) << "the source is not read";

    // No phrase selected: silence once the held notes are released.
    r.shared->phrase.store(kNoPhrase);
    // One second at 48 kHz lets the release tails fade; only the 1024 frames after it are
    // measured, against a small threshold because a decaying tail need not reach exact zero.
    r.run(48000);
    EXPECT_LT(peak(r.run(1024)), 1e-4f);
}

TEST(Render, DeviceSamplesAreFiniteAndWithinRange) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Renderer r(testing::passthrough_project());
    r.play();
    r.shared->bypass.store(true);  // the source reaches the output unchanged
    r.shared->volume.store(2.0f);
    r.shared->source.replace(std::make_shared<const Source>(
        Source{"odd", {1.5f, nan, inf, -0.25f}, {-1.5f, 0.25f, -inf, nan}}));
    const std::vector<float> out = r.run(4);
    // Interleaved left and right, after doubling by the volume: 1.5 becomes 3.0 and is clamped to
    // 1.0, and 0.25 becomes 0.5. Infinities turn into 0.0 like NaN instead of being clamped to
    // full scale.
    const std::vector<float> expected = {1.0f, -1.0f, 0.0f, 0.5f, 0.0f, 0.0f, -0.5f, 0.0f};
    EXPECT_EQ(out, expected);
    const auto peaks = r.takePeaks();
    EXPECT_EQ(peaks[Peak::input_left], 1.5f) << "taken before the volume; NaN and inf left out";
    EXPECT_EQ(peaks[Peak::input_right], 1.5f);
    // Neither 3.0 nor 1.0: the output meter is taken before both the volume and the clamp, so it
    // can show levels above full scale.
    EXPECT_EQ(peaks[Peak::output_left], 1.5f);
}

TEST(Render, SidechainFeedsOnlyProjectsThatHaveOne) {
    struct Case {
        const char* name;
        std::string project;
        bool flag;
        bool heard;
    };
    const Case cases[] = {
        {"sidechain project, flag on", testing::sidechain_project(), true, true},
        {"sidechain project, flag off", testing::sidechain_project(), false, false},
        {"no sidechain input", testing::passthrough_project(), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Renderer r(c.project);
        r.shared->sidechain_source.replace(constant_source("kick", 100, 0.25f, 0.25f));
        r.shared->sidechain.store(c.flag);
        r.play();
        const std::vector<float> out = r.run(256);
        EXPECT_EQ(peak(out), c.heard ? 0.25f : 0.0f);
        // The position moves only when the sidechain is read: 256 frames over a source of 100 end
        // at 256 % 100 = 56.
        EXPECT_EQ(r.shared->sidechain_position.load(), c.heard ? 56u : 0u);
    }
}

TEST(Render, SourcesWithoutFramesAreSilent) {
    Renderer r(testing::sidechain_project());
    // A length of zero cannot be used to wrap a read position, so both inputs have to fall back to
    // silence instead.
    r.shared->source.replace(constant_source("empty", 0, 0, 0));
    r.shared->sidechain_source.replace(constant_source("kick", 0, 0, 0));
    r.play();
    EXPECT_EQ(peak(r.run(300)), 0.0f);
    EXPECT_EQ(r.takePeaks(), (std::array<float, 4>{}));
}

TEST(Render, APositionPastAShorterSourceWrapsIntoIt) {
    Renderer r(testing::passthrough_project());
    r.shared->source.replace(ramp_source("long", 1000));
    r.play();
    r.run(900);
    r.shared->source.replace(ramp_source("short", 100));
    const std::vector<float> out = r.run(1);
    // Replacing the source keeps the position at 900. It wraps to 900 % 100 = 0, so the first
    // sample is 1/1024, and one frame later the position is 1.
    EXPECT_EQ(out[0], static_cast<float>(1 + 900 % 100) / 1024.0f);
    EXPECT_EQ(r.shared->position.load(), 1u);
}

TEST(Render, NeitherAllocatesNorFrees) {
    Renderer instrument(testing::synth_project());
    Renderer effect(testing::sidechain_project(), 6);
    for (Renderer* r : {&instrument, &effect}) {
        r->shared->source.replace(ramp_source("ramp", 700));
        r->shared->sidechain_source.replace(ramp_source("kick", 300));
        r->shared->phrase.store(2);  // "arp": the most notes
        r->play();
    }
    // Sized for the larger call, 4096 frames on six channels, and allocated before the counter
    // starts; the instrument uses only the first 2000 samples.
    std::vector<float> buffer(6 * 4096);
    const orvane::testing::AllocationCounter counter;
    for (int call = 0; call < 100; ++call) {
        render(*instrument.shared, instrument.state, buffer.data(), 2 * 1000, 2, kRate);
        render(*effect.shared, effect.state, buffer.data(), buffer.size(), 6, kRate);
        // Switches the phrase halfway, so that the change itself is also covered by the count.
        if (call == 50) instrument.shared->phrase.store(3);
    }
    EXPECT_EQ(counter.count(), 0);
}

}  // namespace
}  // namespace orvane_studio::audio
