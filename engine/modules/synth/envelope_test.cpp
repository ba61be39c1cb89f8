// The voice envelope: attack, decay, sustain and release timing.
#include "engine/modules/synth/envelope.h"

#include <gtest/gtest.h>

#include <array>

namespace orvane::modules::synth {
namespace {

constexpr double kRate = 48000.0;

// Frames stepped from level 0 until the attack reaches 1 (and hands over to the decay).
int framesToPeak(float attack) {
    Envelope e;
    e.setTimes(attack, 0.3f, 0.8f, 0.35f, kRate);
    e.stage = Envelope::kAttack;
    for (int n = 1; n <= 100000; ++n) {
        const float level = e.step();
        if (e.stage != Envelope::kAttack) {
            EXPECT_EQ(level, 1.0f);
            EXPECT_EQ(e.stage, Envelope::kDecay);
            return n;
        }
        EXPECT_LT(level, 1.0f);
    }
    return -1;
}

struct AttackCase {
    float attack;
    int frames;
};

class EnvelopeAttack : public ::testing::TestWithParam<AttackCase> {};

TEST_P(EnvelopeAttack, ReachesOneAtAboutFourThirdsOfTheAttackTime) {
    EXPECT_EQ(framesToPeak(GetParam().attack), GetParam().frames);
}

INSTANTIATE_TEST_SUITE_P(At48k, EnvelopeAttack,
                         ::testing::Values(AttackCase{0.001f, 64}, AttackCase{0.005f, 320},
                                           // Time constants below 0.5 ms count as 0.5 ms.
                                           AttackCase{0.0001f, 36}, AttackCase{0.0005f, 36}));

TEST(Envelope, DecaysToAZeroSustainAndHoldsThereUntilTheRelease) {
    Envelope e;
    e.setTimes(0.001f, 0.01f, 0.0f, 0.01f, kRate);
    e.stage = Envelope::kAttack;
    int n = 0;
    while (e.stage != Envelope::kSustain && n < 48000) e.step(), ++n;
    ASSERT_EQ(e.stage, Envelope::kSustain);
    EXPECT_LT(e.level, 0.0001f);
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(e.step(), 0.0f);
    EXPECT_EQ(e.stage, Envelope::kSustain);  // a sustain of 0 still holds the note
    e.release();
    e.step();
    EXPECT_EQ(e.stage, Envelope::kIdle);
}

TEST(Envelope, DecayAndReleaseCoverNinetyNinePercentInTheirTime) {
    Envelope e;
    e.setTimes(0.001f, 0.1f, 0.5f, 0.2f, kRate);
    e.level = 1.0f;
    e.stage = Envelope::kDecay;
    for (int n = 0; n < 4800; ++n) e.step();  // 0.1 s
    EXPECT_NEAR(e.level, 0.5f + 0.5f * 0.01f, 0.0005f);

    e.level = 1.0f;
    e.stage = Envelope::kRelease;
    for (int n = 0; n < 9600; ++n) e.step();  // 0.2 s
    EXPECT_NEAR(e.level, 0.01f, 0.0005f);
    int more = 0;
    while (e.stage == Envelope::kRelease && more < 48000) e.step(), ++more;
    EXPECT_EQ(e.stage, Envelope::kIdle);
    EXPECT_EQ(e.level, 0.0f);
    // From 1% down to below 0.0001: ln(100) / 4.6 of the release time, about 0.2 s.
    EXPECT_NEAR(more, 9600, 100);
}

TEST(Envelope, AnIdleEnvelopeIgnoresANoteOff) {
    Envelope e;
    e.release();
    EXPECT_EQ(e.stage, Envelope::kIdle);
    e.stage = Envelope::kSustain;
    e.release();
    EXPECT_EQ(e.stage, Envelope::kRelease);
}

// The coefficients follow every change of the times, the sustain level and the rate
// (they are kept while these hold): an envelope set again and again matches one set
// once with the latest values.
TEST(EnvelopeTimes, CoefficientsFollowEveryChange) {
    struct Times {
        float attack, decay, sustain, release;
        double rate;
    };
    const Times steps[] = {{0.01f, 0.3f, 0.8f, 0.35f, kRate},  {0.01f, 0.3f, 0.8f, 0.35f, kRate},
                           {0.02f, 0.3f, 0.8f, 0.35f, kRate},  {0.02f, 0.5f, 0.8f, 0.35f, kRate},
                           {0.02f, 0.5f, 0.2f, 0.35f, kRate},  {0.02f, 0.5f, 0.2f, 1.0f, kRate},
                           {0.02f, 0.5f, 0.2f, 1.0f, 96000.0}, {0.01f, 0.3f, 0.8f, 0.35f, kRate}};
    Envelope kept;
    for (const Times& t : steps) {
        Envelope fresh;
        kept.setTimes(t.attack, t.decay, t.sustain, t.release, t.rate);
        fresh.setTimes(t.attack, t.decay, t.sustain, t.release, t.rate);
        EXPECT_EQ(kept.attackCoef, fresh.attackCoef);
        EXPECT_EQ(kept.decayCoef, fresh.decayCoef);
        EXPECT_EQ(kept.releaseCoef, fresh.releaseCoef);
        EXPECT_EQ(kept.sustain, fresh.sustain);
    }
}

// Stepping a run of frames gives the levels that stepping frame by frame gives, in
// every stage and across the stage changes.
TEST(EnvelopeSteps, ARunMatchesFrameByFrame) {
    Envelope byRun, byFrame;
    byRun.setTimes(0.002f, 0.01f, 0.5f, 0.01f, kRate);
    byFrame = byRun;
    byRun.stage = byFrame.stage = Envelope::kAttack;
    std::array<float, 32> levels{};
    for (int run = 0; run < 200; ++run) {
        if (run == 120) {
            byRun.release();
            byFrame.release();
        }
        const int frames = 1 + run % 32;
        byRun.steps(levels, frames);
        for (int n = 0; n < frames; ++n)
            ASSERT_EQ(levels[static_cast<size_t>(n)], byFrame.step()) << run;
        ASSERT_EQ(byRun.stage, byFrame.stage) << run;
    }
    EXPECT_EQ(byRun.stage, Envelope::kIdle);  // through every stage to the end
}

}  // namespace
}  // namespace orvane::modules::synth
